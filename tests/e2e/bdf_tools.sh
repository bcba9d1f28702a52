#!/usr/bin/env bash
# BDF fonts with the real programs of the bitmap-font world:
#
# - every real SCI font beside the project goes out with --bdf and bdftopcf
#   compiles it with no word on standard error;
# - FontForge opens each and saves it again as BDF, trimmed to its ink as it
#   does; --from-bdf gives back every advance and every pixel;
# - the X11 font 6x13 (ISO8859-1), taken out of its PCF by pcf2bdf, and
#   DejaVu Sans rendered by otf2bdf come in as SCI fonts with no ink lost,
#   and those go out and in again byte for byte; through the DOS code page,
#   DejaVu's accented letters land at the codes a DOS game uses.
#
#   bash bdf_tools.sh GLYMMER SOURCE_DIR
#
# The cases run side by side, on the bundled sample font where the real
# fonts are absent. Exits 77 (skipped) when a tool is missing, unless
# CI=true, where a missing tool is a failure.
set -u

glymmer=$1
source_dir=$2
check_font=${GLYMMER_CHECK_BDF_FONT:-$(dirname "$glymmer")/tests/check_bdf_font}
x11_font=/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz
truetype_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# shellcheck source=lib/outcome.sh
. "$(dirname "$0")/lib/outcome.sh"

for tool in bdftopcf fontforge pcf2bdf otf2bdf; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for file in "$x11_font" "$truetype_font"; do
    [ -f "$file" ] || skip "$file is missing (xfonts-base, fonts-dejavu-core)"
done
if [ ! -x "$check_font" ]; then
    echo "FAIL: the test tool $check_font is not built"
    exit 1
fi

fonts=()
for font in "$source_dir"/../shared/fonts/valid/font.* \
    "$source_dir"/../shared/games/kq4-tbor-extracted/font.*; do
    [ -f "$font" ] && fonts+=("$(realpath "$font")")
done
# Without the real fonts (a user's clone) the bundled sample stands in.
[ ${#fonts[@]} -gt 0 ] || fonts=("$(realpath "$source_dir/samples/sample.fnt")")

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-bdf-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each font under a name of its own: folder and file.
name_of() {
    printf '%s_%s' "$(basename "$(dirname "$1")")" "$(basename "$1")"
}

# The program's BDF of every font, for the cases that read them.
mkdir -p "$work/ours"
for font in "${fonts[@]}"; do
    if ! "$glymmer" --bdf "$work/ours/$(name_of "$font").bdf" "$font" >/dev/null 2>"$work/export.err"; then
        echo "FAIL: --bdf $font: $(cat "$work/export.err")"
        exit 1
    fi
done

case_bdftopcf() {
    local font name failures=0
    for font in "${fonts[@]}"; do
        name=$(name_of "$font")
        if ! bdftopcf -o "$work/ours/$name.pcf" "$work/ours/$name.bdf" 2>"$work/ours/$name.pcf.err" ||
            [ -s "$work/ours/$name.pcf.err" ] || [ ! -s "$work/ours/$name.pcf" ]; then
            echo "bdftopcf on $name: $(cat "$work/ours/$name.pcf.err")"
            failures=$((failures + 1))
        fi
    done
    [ $failures -eq 0 ]
}

# One FontForge process opens every font and saves each again, so that its
# start is paid once.
case_fontforge() {
    local dir=$work/fontforge font name saved failures=0
    mkdir -p "$dir"
    cat >"$dir/resave.py" <<'PY'
import sys
import fontforge
out = sys.argv[1]
for path in sys.argv[2:]:
    name = path.rsplit("/", 1)[-1][:-len(".bdf")]
    font = fontforge.open(path)
    font.generate(out + "/" + name + ".", "bdf")
    font.close()
PY
    if ! fontforge -quiet -lang=py -script "$dir/resave.py" "$dir" "$work"/ours/*.bdf \
        >"$dir/fontforge.log" 2>&1; then
        echo "FontForge failed:"
        tail -20 "$dir/fontforge.log"
        return 1
    fi
    for font in "${fonts[@]}"; do
        name=$(name_of "$font")
        saved=$(find "$dir" -name "$name-*.bdf" | head -1)
        if [ -z "$saved" ]; then
            echo "FontForge saved no BDF of $name"
            failures=$((failures + 1))
            continue
        fi
        if ! "$glymmer" --from-bdf "$saved" "$dir/$name" >/dev/null 2>"$dir/$name.err" ||
            [ -s "$dir/$name.err" ]; then
            echo "--from-bdf on FontForge's $name: $(cat "$dir/$name.err")"
            failures=$((failures + 1))
        elif ! "$check_font" trimmed "$font" "$dir/$name" 2>"$dir/$name.check"; then
            echo "FontForge's $name: $(cat "$dir/$name.check")"
            failures=$((failures + 1))
        fi
    done
    [ $failures -eq 0 ]
}

# A BDF font that another program made: into an SCI font with all its ink,
# then out and in again, where it must now stay byte for byte. What the
# program said on the way in goes into NAME.notes for the case to judge.
bring_in() {
    local dir=$1 name=$2 bdf=$3
    if ! "$glymmer" --from-bdf "$bdf" "$dir/$name.sci" >/dev/null 2>"$dir/$name.notes"; then
        echo "--from-bdf on $name: $(cat "$dir/$name.notes")"
        return 1
    fi
    if ! "$check_font" ink "$bdf" "$dir/$name.sci" 2>"$dir/$name.check"; then
        echo "$name: $(cat "$dir/$name.check")"
        return 1
    fi
    if ! "$glymmer" --bdf "$dir/$name.again.bdf" "$dir/$name.sci" >/dev/null 2>&1 ||
        ! "$glymmer" --from-bdf "$dir/$name.again.bdf" "$dir/$name.again" >/dev/null 2>&1 ||
        ! cmp -s "$dir/$name.sci" "$dir/$name.again"; then
        echo "$name: out and in again, the SCI font changed"
        return 1
    fi
}

case_x11() {
    local dir=$work/x11
    mkdir -p "$dir"
    if ! pcf2bdf -o "$dir/6x13.bdf" "$x11_font" 2>"$dir/pcf2bdf.err"; then
        echo "pcf2bdf failed: $(cat "$dir/pcf2bdf.err")"
        return 1
    fi
    bring_in "$dir" 6x13 "$dir/6x13.bdf" || return 1
    # Every glyph of it lies inside its line and its advance: nothing to say.
    if [ -s "$dir/6x13.notes" ]; then
        echo "6x13: $(cat "$dir/6x13.notes")"
        return 1
    fi
}

case_truetype() {
    local dir=$work/truetype
    mkdir -p "$dir"
    # otf2bdf ends with a status other than 0 even when it has written the
    # font, so the font itself is the test.
    otf2bdf -p 12 -r 72 -o "$dir/dejavu.bdf" "$truetype_font" >"$dir/otf2bdf.log" 2>&1
    if ! grep -q '^ENDFONT' "$dir/dejavu.bdf" 2>/dev/null; then
        echo "otf2bdf wrote no font: $(cat "$dir/otf2bdf.log")"
        return 1
    fi
    bring_in "$dir" dejavu "$dir/dejavu.bdf" || return 1
    # Its codes past 255 are left out, and named.
    if ! grep -q 'glyphs of codes over 255 left out: 0x100-' "$dir/dejavu.notes"; then
        echo "dejavu: the codes left out are not named: $(cat "$dir/dejavu.notes")"
        return 1
    fi
    # Through the DOS code page, its letters land where a DOS game looks for
    # them: the ink of U+00E9 at 0x82, U+00F1 at 0xA4, U+00DF at 0xE1.
    if ! "$glymmer" --encoding CP437 --from-bdf "$dir/dejavu.bdf" "$dir/dejavu437.sci" \
        >/dev/null 2>"$dir/dejavu437.notes"; then
        echo "--encoding CP437 --from-bdf on dejavu: $(cat "$dir/dejavu437.notes")"
        return 1
    fi
    if ! "$check_font" ink "$dir/dejavu.bdf" "$dir/dejavu437.sci" CP437 2>"$dir/dejavu437.check"; then
        echo "dejavu through CP437: $(cat "$dir/dejavu437.check")"
        return 1
    fi
    local code
    for code in 0x82 0xA4 0xE1; do
        if ! "$check_font" ink-at "$dir/dejavu437.sci" "$code" 2>"$dir/dejavu437.check"; then
            echo "dejavu through CP437: $(cat "$dir/dejavu437.check")"
            return 1
        fi
    done
    if ! "$glymmer" --encoding CP437 --bdf "$dir/dejavu437.bdf" "$dir/dejavu437.sci" >/dev/null 2>&1 ||
        ! "$glymmer" --encoding CP437 --from-bdf "$dir/dejavu437.bdf" "$dir/dejavu437.again" \
            >/dev/null 2>&1 || ! cmp -s "$dir/dejavu437.sci" "$dir/dejavu437.again"; then
        echo "dejavu through CP437: out and in again, the SCI font changed"
        return 1
    fi
}

cases=(bdftopcf fontforge x11 truetype)
pids=()
for name in "${cases[@]}"; do
    "case_$name" >"$work/$name.result" 2>&1 &
    pids+=($!)
done
failures=0
for index in "${!cases[@]}"; do
    if ! wait "${pids[$index]}"; then
        echo "FAIL [${cases[$index]}]:"
        cat "$work/${cases[$index]}.result"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "BDF with bdftopcf, FontForge, pcf2bdf and otf2bdf: ${#fonts[@]} fonts out and back"
