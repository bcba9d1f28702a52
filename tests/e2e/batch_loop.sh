#!/usr/bin/env bash
# The README's batch loop, run as written by an unprivileged user on game
# folders that user cannot write: one whose fonts lie only in its archive
# (plus a patch file in capitals), built here, and the real games beside the
# project where they are. Every font of 128 characters gets its sheet, its
# converted font and its messages outside the game's folder; nothing goes to
# standard error; the game's folder is left as it was.
#
# Usage: bash batch_loop.sh GLYMMER SOURCE_DIR. Exit 77 (skipped) where no
# unprivileged user can be taken on.
set -u

glymmer=$1
source_dir=$2

# shellcheck source=lib/outcome.sh
. "$(dirname "$0")/lib/outcome.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-batch-XXXXXX")
# The games are read-only, their folders too: writable again to be removed.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

# As root the loop runs as nobody; any other user is unprivileged already.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is missing"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    "${as_user[@]}" true 2>/dev/null || skip "cannot run as the user nobody here"
fi

# The program where the user can reach it, under the name the loop calls.
mkdir -p "$work/bin"
cp "$glymmer" "$work/bin/glymmer"
chmod 755 "$work/bin" "$work/bin/glymmer"

# The loop as the README has it, with the game's folder set to the one at hand.
loop=$(awk '/^## temp.wfn/ { section = 1 }
            section && /^```sh$/ { inside = 1; next }
            inside && /^```$/ { exit }
            inside { print }' "$source_dir/README.md")
[ -n "$loop" ] || fail "no batch loop in README.md under '## temp.wfn'"
grep -q '^game=' <<<"$loop" || fail "the README's loop sets no game="

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }

# A game in the SCI0 layout whose font 1 is stored in resource.000 and whose
# font 2 is a patch file FONT.002: the sample font, both.
make_game() {
    local dir=$1 sample=$source_dir/samples/sample.fnt
    mkdir -p "$dir"
    local resource_size=$(($(stat -c %s "$sample") - 2))
    local id=$(((7 << 11) | 1))
    { le16 "$id"; le16 0; le16 0; printf '\xff\xff\xff\xff\xff\xff'; } >"$dir/RESOURCE.MAP"
    { le16 "$id"; le16 $((resource_size + 4)); le16 "$resource_size"; le16 0
      tail -c +3 "$sample"; } >"$dir/RESOURCE.000"
    cp "$sample" "$dir/FONT.002"
    chmod 444 "$dir"/*
    chmod 555 "$dir"
}

failures=0
# Runs the loop on the game in $2 from a fresh folder of the user's, and
# checks what it made; $1 names the case.
run_loop() {
    local name=$1 game=$2
    local run=$work/run-$name
    mkdir -p "$run"
    [ "${#as_user[@]}" -eq 0 ] || chown 65534:65534 "$run"
    local before
    before=$(ls -la --time-style=+%s "$game")
    local script
    script=$(sed "s|^game=[^ ]*|game='$game'|" <<<"$loop")
    (cd "$run" && "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" \
        sh -c "$script" </dev/null >"$work/$name.out" 2>"$work/$name.err")
    local status=$?
    if [ $status -ne 0 ] || [ -s "$work/$name.err" ]; then
        echo "FAIL [$name]: status $status, standard error: $(cat "$work/$name.err")"
        failures=$((failures + 1))
        return
    fi
    [ "$(ls -la --time-style=+%s "$game")" = "$before" ] || {
        echo "FAIL [$name]: the game's folder changed"
        failures=$((failures + 1))
    }
    local fonts
    fonts=$("$glymmer" --list "$game" | awk 'NR > 1 && $2 == 128 { print $1 }')
    [ -n "$fonts" ] || { echo "FAIL [$name]: the game lists no font of 128 characters"; failures=$((failures + 1)); }
    local font
    for font in $fonts; do
        local png=$run/sheets/$font.png
        if ! head -c 8 "$png" 2>/dev/null | cmp -s - <(printf '\x89PNG\r\n\x1a\n') ||
            [ ! -s "$run/sheets/$font.wfn" ] ||
            ! printf 'GLYMMER: Display a SCI font, by the GLYMMER authors\n' |
            cmp -s - "$run/sheets/$font.txt"; then
            echo "FAIL [$name]: $font has no sheet, no converted font or other messages"
            failures=$((failures + 1))
        fi
    done
    [ "$name" != built ] || [ "$fonts" = "$(printf 'font.001\nfont.002')" ] || {
        echo "FAIL [built]: listed $fonts"
        failures=$((failures + 1))
    }
    echo "ran [$name]: $(wc -w <<<"$fonts") fonts"
}

make_game "$work/game"
run_loop built "$work/game"
# The built game's sheets are the sample's, whichever way the font was found.
"$glymmer" --png "$work/sample.png" --wfn "$work/sample.wfn" "$source_dir/samples/sample.fnt" \
    >/dev/null
for font in font.001 font.002; do
    cmp -s "$work/run-built/sheets/$font.wfn" "$work/sample.wfn" || {
        echo "FAIL [built]: $font converted to another font than the sample's"
        failures=$((failures + 1))
    }
done

# The real games, each copied where the unprivileged user may read it (the
# project's own folder may be closed to others) and made read-only.
games=$source_dir/../shared/games
if [ -d "$games" ]; then
    for game in "$games"/*/; do
        game=${game%/}
        "$glymmer" --list "$game" 2>/dev/null | awk 'NR > 1 && $2 == 128' | grep -q . || continue
        copy=$work/games/$(basename "$game")
        mkdir -p "$work/games" && cp -R "$game" "$copy" && chmod -R a+rX,a-w "$copy" &&
            chmod 755 "$work/games" || fail "cannot copy $game"
        run_loop "$(basename "$game")" "$copy"
    done
fi

[ $failures -eq 0 ] || exit 1
echo "PASS"
