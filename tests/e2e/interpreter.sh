#!/usr/bin/env bash
# The fonts GLYMMER writes, judged by a real SCI interpreter: ScummVM runs the
# shared games headless under Xvfb, once as they are and once with each
# font written by GLYMMER as a patch file in a copy of the game's folder, and
# the screens are compared pixel for pixel:
#
# - round trip: the game's font out with --bdf and back with --from-bdf gives
#   the game's own screen, and a patch file byte for byte the font that the
#   archive holds (for every font of the games, shown or not);
# - --extract of each font as a patch file gives the game's own screen;
# - an edited BDF (capitals inverted, 'e' a hollow box) changes the screen
#   where that font is drawn and nowhere else;
# - a font grown to 256 characters gives the same screen, and é ü ½ (CP437
#   0x82 0x81 0xAB) typed into kq4's edit field are drawn from the added
#   glyphs, which copy the glyphs of '#', '"' and 'L'; with the game's own
#   font of 128 characters the interpreter draws nothing for them;
# - the copy-protection question set by --text in font 4, wrapped at the
#   box's width, has its ink where the interpreter drew it, pixel for pixel.
#
#   bash interpreter.sh GLYMMER SOURCE_DIR
#
# kq4-tbor starts on a copy-protection box: its text in font 4, an edit field
# in font 0, into which each run types a line. squiggy starts on a notice of
# the interpreter's own that Return closes, then on the title menu in fonts 0
# and 1605. The fonts of kq4 other than 0 and 4 are not drawn there: their
# cases check that the screen stays the same and that the patch file is the
# font the interpreter would have read from the archive.
#
# The cases run side by side, each with its own Xvfb and copy of the game.
# Each failure names the game, the font and the screen, and keeps both
# screenshots in the output folder, tests/interpreter in the build tree.
# Exits 77 (skipped) when ../shared/games is absent, and when a tool is
# missing unless CI=true.
set -u

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
games=$source_dir/../shared/games
out=${GLYMMER_INTERPRETER_OUT:-$(dirname "$glymmer")/tests/interpreter}
jobs=${GLYMMER_INTERPRETER_JOBS:-6}

# shellcheck source=lib/outcome.sh
. "$here/lib/outcome.sh"
# shellcheck source=lib/xvfb.sh
. "$here/lib/xvfb.sh"

# Debian installs the interpreter in /usr/games, which a plain PATH lacks.
scummvm=$(command -v scummvm || echo /usr/games/scummvm)
[ -x "$scummvm" ] || skip "scummvm is not installed"
for tool in Xvfb xauth xdotool xkbcomp import convert python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for game in kq4-tbor squiggy; do
    if [ ! -f "$games/$game/resource.map" ]; then
        echo "SKIP: the game $game is not in ../shared/games"
        exit 77
    fi
done

rm -rf "$out"
mkdir -p "$out/work" "$out/failed"
# On its way out the script ends the cases still running, and each ends its
# interpreter and X server.
end_cases() {
    local running
    # Only the jobs still running: the numbers of those that have ended may
    # belong to other processes by now.
    running=$(jobs -rp)
    # shellcheck disable=SC2086
    [ -n "$running" ] && kill $running 2>/dev/null
    wait
    [ -n "${GLYMMER_KEEP_WORK:-}" ] || rm -rf "$out/work"
}
trap end_cases EXIT
trap 'exit 1' TERM INT HUP

# What each game is to the interpreter, and the line each kq4 run types.
declare -A target=([kq4-tbor]=sci:kq4sci [squiggy]=sci:sq5)
typed_ascii='Hello, World! e #"L'
typed_prefix='Hello, World! e '
high_keys=(eacute udiaeresis onehalf)

# Where each shown font is drawn (x0,y0,x1,y1, corners included), measured on
# the games' own screens: kq4's box above its edit field, and inside the
# field's frame; squiggy's menu box, its title lines and its menu items.
declare -A drawn=(
    [kq4-tbor.4]='6,15,303,57' [kq4-tbor.0]='10,59,189,66'
    [squiggy.0]='74,74,246,98' [squiggy.1605]='74,99,246,136'
)

# Pixels that tell a screen has come (x y colour as import's txt: writes it):
# kq4's white box, squiggy's notice and its grey menu box.
kq4_ready=(150 16 '#FFFEFF')
notice_ready=(20 60 '#FFF2CD')
menu_ready=(80 100 '#9C9D9C')

# The patch file of font N: SCI1.1 games also read N.fon, and only that name
# holds a number of four digits.
patch_name() {
    local game=$1 n=$2
    if [ "$game" = squiggy ] && [ "$n" -gt 999 ]; then
        echo "$n.fon"
    else
        printf 'font.%03d\n' "$n"
    fi
}

# The fonts of a game, by number, as --list gives them.
font_numbers() {
    "$glymmer" --list "$games/$1" | awk 'NR > 1 { sub(/^font\./, "", $1); print $1 + 0 }'
}

# Round trip without the interpreter, for every font of both games: the
# patch file from --bdf and --from-bdf is byte for byte what --extract takes
# out of the archive, which is what the interpreter reads.
check_bytes() {
    local dir=$out/work/bytes game n failures=0
    mkdir -p "$dir"
    for game in kq4-tbor squiggy; do
        for n in $(font_numbers "$game"); do
            if ! "$glymmer" --bdf "$dir/$game.$n.bdf" "$games/$game/font.$n" >/dev/null ||
                ! "$glymmer" --from-bdf "$dir/$game.$n.bdf" "$dir/$game.$n.patch" >/dev/null ||
                ! "$glymmer" --extract "$dir/$game.$n.extracted" "$games/$game/font.$n" >/dev/null; then
                echo "FAIL: $game font $n: glymmer failed"
                failures=$((failures + 1))
            elif ! cmp -s "$dir/$game.$n.patch" "$dir/$game.$n.extracted"; then
                echo "FAIL: $game font $n: the round trip's patch file is not the archive's font"
                failures=$((failures + 1))
            else
                echo "ok: $game font $n: the round trip gives the archive's font byte for byte"
            fi
        done
    done
    [ $failures -eq 0 ]
}

# Writes the case's patch file into its copy of the game: KIND is
# roundtrip, extract, edit or grow.
write_patch() {
    local game=$1 kind=$2 n=$3 dir=$4 font=$games/$1/font.$3 bdf=$4/font.bdf patch
    patch=$dir/game/$(patch_name "$game" "$n")
    case $kind in
    extract) "$glymmer" --extract "$patch" "$font" ;;
    roundtrip)
        "$glymmer" --bdf "$bdf" "$font" && "$glymmer" --from-bdf "$bdf" "$patch" ;;
    edit)
        "$glymmer" --bdf "$bdf" "$font" &&
            python3 "$here/lib/edit_bdf.py" "$bdf" "$dir/edited.bdf" invert-capitals hollow-e &&
            "$glymmer" --from-bdf "$dir/edited.bdf" "$patch" ;;
    grow)
        "$glymmer" --bdf "$bdf" "$font" &&
            python3 "$here/lib/edit_bdf.py" "$bdf" "$dir/grown.bdf" grow &&
            "$glymmer" --from-bdf "$dir/grown.bdf" "$patch" &&
            "$glymmer" --list "$dir/game" | grep -q "^font\.0*$n 256 " ;;
    esac
}

# The pixel at X Y of the window has COLOUR.
pixel_is() {
    local pixel
    pixel=$(import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null)
    [[ ${pixel^^} == *"$3"* ]]
}

wait_for_pixel() {
    for _ in $(seq 150); do
        pixel_is "$@" && return 0
        kill -0 "$scummvm_pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# One look at the window: the brightest of 7 frames over 1.2 seconds, pixel
# by pixel, so that the edit field's blinking cursor (dark on white, half a
# second on and off) counts as off.
look() {
    local i frames=()
    for i in $(seq 7); do
        import -window "$window" -depth 8 "$case_dir/frame$i.ppm" 2>/dev/null || return 1
        frames+=("$case_dir/frame$i.ppm")
        [ "$i" -lt 7 ] && sleep 0.2
    done
    convert "${frames[@]}" -evaluate-sequence max "$1"
}

# Looks until two successive looks agree (at most 15), and keeps the last.
settle() {
    look "$case_dir/last.ppm" || return 1
    for _ in $(seq 15); do
        look "$case_dir/next.ppm" || return 1
        if cmp -s "$case_dir/last.ppm" "$case_dir/next.ppm"; then
            mv "$case_dir/next.ppm" "$1"
            return 0
        fi
        mv "$case_dir/next.ppm" "$case_dir/last.ppm"
    done
    return 1
}

# A case that ends without its screen keeps its last look for the failure.
case_cleanup() {
    if [ ! -f "$case_dir/screen.ppm" ] && [ -f "$case_dir/last.ppm" ]; then
        mkdir -p "$out/failed/$name"
        convert "$case_dir/last.ppm" "$out/failed/$name/last-look.png"
    fi
    if [ -n "${scummvm_pid:-}" ]; then
        kill "$scummvm_pid" 2>/dev/null
        wait "$scummvm_pid" 2>/dev/null
    fi
    stop_xvfb
}

# run_case NAME GAME KIND FONT TYPED: in a subshell of its own, the game with
# the case's patch file (none for KIND game), started in the interpreter on
# its first screen; TYPED (ascii or high) is typed into kq4's edit field.
# Leaves the settled screen in work/NAME/screen.ppm, or says why not.
run_case() {
    # Not local: the cleanup, which ends the interpreter and the X server,
    # runs when the subshell ends, after the function has returned.
    name=$1 game=$2 kind=$3 n=$4 typed=$5 case_dir=$out/work/$1
    window='' scummvm_pid='' case_started=$SECONDS
    trap case_cleanup EXIT
    trap 'exit 1' TERM INT HUP
    mkdir -p "$case_dir/home" "$case_dir/saves"
    if ! cp -R "$games/$game" "$case_dir/game" || ! chmod -R u+w "$case_dir/game"; then
        fail "$name: the game could not be copied"
    fi
    if [ "$kind" != game ]; then
        write_patch "$game" "$kind" "$n" "$case_dir" >"$case_dir/glymmer.log" 2>&1 ||
            fail "$name: glymmer failed: $(cat "$case_dir/glymmer.log")"
    fi
    start_xvfb "$case_dir" 640 480 >"$case_dir/xvfb-start.log" || fail "$name: Xvfb did not start"
    # A US keyboard whose keys - and = give é, ü (shifted) and ½: xdotool
    # then presses those keys, instead of binding each character to a spare
    # key for a moment, which a busy interpreter may read after the binding
    # has changed again. (The interpreter takes no character with AltGr.)
    xkbcomp -w 0 "$here/lib/typing.xkb" "$DISPLAY" || fail "$name: xkbcomp failed"
    (cd "$case_dir" && unset WAYLAND_DISPLAY SDL_VIDEODRIVER &&
        HOME=$case_dir/home XDG_CONFIG_HOME=$case_dir/home XDG_CACHE_HOME=$case_dir/home \
            XDG_DATA_HOME=$case_dir/home SDL_AUDIODRIVER=dummy \
            exec "$scummvm" --config="$case_dir/scummvm.ini" --savepath="$case_dir/saves" \
            -F -e null --random-seed=1 --gfx-mode=surfacesdl --scaler=normal --scale-factor=1 \
            -p "$case_dir/game" "${target[$game]}") >"$case_dir/scummvm.log" 2>&1 &
    scummvm_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --class scummvm 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "$name: no interpreter window: $(tail -n 3 "$case_dir/scummvm.log")"
    local size
    size=$(xdotool getwindowgeometry "$window" | awk '$1 == "Geometry:" { print $2 }')
    [ "$size" = 320x200 ] || fail "$name: the window is $size, not 320x200"
    # The mouse cursor, which the interpreter draws into its screen, always
    # in the same corner.
    xdotool mousemove --window "$window" 316 196
    xdotool windowfocus --sync "$window"
    if [ "$game" = squiggy ]; then
        wait_for_pixel "${notice_ready[@]}" || fail "$name: no notice"
        xdotool key Return
        wait_for_pixel "${menu_ready[@]}" || fail "$name: no title menu"
        settle "$case_dir/screen.ppm" || fail "$name: the title menu did not settle"
    else
        wait_for_pixel "${kq4_ready[@]}" || fail "$name: no copy-protection box"
        settle "$case_dir/question.ppm" || fail "$name: the copy-protection box did not settle"
        if [ "$typed" = high ]; then
            xdotool type --delay 40 -- "$typed_prefix" && xdotool key --delay 40 "${high_keys[@]}"
        else
            xdotool type --delay 40 -- "$typed_ascii"
        fi || fail "$name: xdotool could not type"
        settle "$case_dir/screen.ppm" || fail "$name: the box did not settle after typing"
    fi
    echo "ok: $name: screen taken in $((SECONDS - case_started)) s"
}

# The cases: NAME GAME KIND FONT TYPED EXPECT, where EXPECT is same (the
# game's own screen) or only (differs from it where the font is drawn, and
# there only).
cases=("kq4-tbor.game kq4-tbor game - ascii -" "squiggy.game squiggy game - - -")
for n in $(font_numbers kq4-tbor); do
    for kind in roundtrip extract; do
        cases+=("kq4-tbor.$kind.$n kq4-tbor $kind $n ascii same")
    done
done
for n in 0 1605; do
    for kind in roundtrip extract; do
        cases+=("squiggy.$kind.$n squiggy $kind $n - same")
    done
    cases+=("squiggy.edit.$n squiggy edit $n - only")
done
cases+=(
    "kq4-tbor.edit.0 kq4-tbor edit 0 ascii only" "kq4-tbor.edit.4 kq4-tbor edit 4 ascii only"
    "kq4-tbor.grow.0 kq4-tbor grow 0 ascii same" "kq4-tbor.grow.4 kq4-tbor grow 4 ascii same"
    "kq4-tbor.grow-typed.0 kq4-tbor grow 0 high same"
    "kq4-tbor.game-typed.0 kq4-tbor game 0 high only"
)

# What a case put in the game, for its messages.
describe() {
    local kind=$1 n=$2 typed=$3
    case $kind in
    roundtrip) printf 'font %s through --bdf and --from-bdf' "$n" ;;
    extract) printf 'font %s from --extract' "$n" ;;
    edit) printf 'font %s edited (capitals inverted, e a hollow box)' "$n" ;;
    grow) printf 'font %s grown to 256 characters' "$n" ;;
    game) printf 'its own font %s' "$n" ;;
    esac
    [ "$typed" = high ] && printf ', é ü ½ typed'
}

same_screen="the game's own screen, pixel for pixel"
started=$SECONDS
check_bytes || exit 1
pids=()
for i in "${!cases[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n
    done
    # shellcheck disable=SC2086
    (set -- ${cases[$i]} && run_case "$1" "$2" "$3" "$4" "$5") >"$out/work/case-$i.log" 2>&1 &
    pids[i]=$!
done
failures=0
for i in "${!cases[@]}"; do
    wait "${pids[$i]}" || failures=$((failures + 1))
    cat "$out/work/case-$i.log"
done

for game in kq4-tbor squiggy; do
    [ -f "$out/work/$game.game/screen.ppm" ] && convert "$out/work/$game.game/screen.ppm" "$out/$game.png"
done
# The copy-protection question before anything is typed, for the text proof.
[ -f "$out/work/kq4-tbor.game/question.ppm" ] &&
    convert "$out/work/kq4-tbor.game/question.ppm" "$out/kq4-tbor.question.png"

# The text proof against the interpreter: the copy-protection question set
# by --text in font 4, wrapped at the width of the box's text (298 pixels of
# white less 4 on each side), has its ink exactly where the interpreter drew
# the box's text, line for line. The question comes from the fixed seed; the
# first two lines are one paragraph that the wrap must break as the box does.
question_text='In order to verify your legal ownership, please use your "King'"'"'s Quest IV" manual to answer the following question:

On page 6, what is the ninth word in the first paragraph?'
# Where the box's text starts on the screen, and the proof's margin.
question_origin=(10 19)
proof_margin=4
box_text_width=290

check_text_proof() {
    local question=$out/work/kq4-tbor.game/question.ppm dir=$out/work/text-proof verdict
    local lines=4 line_height=9
    [ -f "$question" ] || return 1
    mkdir -p "$dir"
    if ! "$glymmer" --text "$question_text" --width "$box_text_width" --png "$dir/proof.png" \
        "$games/kq4-tbor/font.004" >"$dir/glymmer.log" 2>&1; then
        echo "FAIL: kq4-tbor, font 4, the text proof: glymmer failed: $(cat "$dir/glymmer.log")"
        return 1
    fi
    convert "$dir/proof.png" -crop "${box_text_width}x$((lines * line_height))+$proof_margin+$proof_margin" \
        +repage "ppm:$dir/text.ppm"
    if verdict=$(LINE_HEIGHT=$line_height python3 "$here/lib/ink_diff.py" "$dir/text.ppm" "$question" \
        "${question_origin[@]}" "$box_text_width" $((lines * line_height))); then
        echo "ok: kq4-tbor, font 4, copy-protection box: the text proof: $verdict"
        return 0
    fi
    mkdir -p "$out/failed/text-proof"
    convert "$question" "$out/failed/text-proof/game.png"
    cp "$dir/proof.png" "$out/failed/text-proof/glymmer.png"
    echo "FAIL: kq4-tbor, font 4, copy-protection box: the text proof: $verdict against the" \
        "interpreter's (both in ${out#"$(dirname "$glymmer")"/}/failed/text-proof)"
    return 1
}

# judge_case NAME GAME KIND FONT TYPED EXPECT: the case's screen against the
# game's own; a failure keeps both. A case without its screen has failed
# already.
judge_case() {
    local name=$1 game=$2 kind=$3 n=$4 typed=$5 expect=$6 screen verdict region=() note=''
    local reference=$out/work/$game.game/screen.ppm ours=$out/work/$name/screen.ppm
    [ -f "$reference" ] && [ -f "$ours" ] || return 0
    screen='copy-protection box after typing'
    [ "$game" = squiggy ] && screen='title menu'
    [ "$typed" = high ] && note=", typed '$typed_ascii'"
    [ "$expect" = only ] && region=("${drawn[$game.$n]}")
    if verdict=$(python3 "$here/lib/screen_diff.py" "$expect" "$reference" "$ours" "${region[@]}"); then
        echo "ok: $game, $(describe "$kind" "$n" "$typed"), $screen: ${verdict:-$same_screen}"
        return 0
    fi
    mkdir -p "$out/failed/$name"
    convert "$reference" "$out/failed/$name/game.png"
    convert "$ours" "$out/failed/$name/glymmer.png"
    echo "FAIL: $game, $(describe "$kind" "$n" "$typed"), $screen: $verdict against the game's" \
        "own screen$note (both in ${out#"$(dirname "$glymmer")"/}/failed/$name)"
    return 1
}

for i in "${!cases[@]}"; do
    # shellcheck disable=SC2086
    set -- ${cases[$i]}
    [ "$6" = - ] || judge_case "$@" || failures=$((failures + 1))
done
check_text_proof || failures=$((failures + 1))
rmdir "$out/failed" 2>/dev/null
[ $failures -eq 0 ] || fail "$failures of the interpreter cases failed"
echo "all ${#cases[@]} interpreter cases passed in $((SECONDS - started)) s"
