#!/usr/bin/env bash
# The window, end to end, on a private Xvfb server: the sheet on screen pixel
# for pixel as the headless frame, its size and place on the desktop, redrawn
# at a new size with black bars, and each way a run ends (a key, closing the
# window, SIGTERM, SIGINT), always with status 0, the window gone and
# temp.wfn left behind; and standard input, ended (a launcher's /dev/null) or
# giving a byte, ends nothing. A frame of another size (the show_frame tool,
# through the window program as glymmer's) shows the same way, pixel for
# pixel in its own shape. The chart of a 256-character font and a text proof
# (lib/pictures.sh), each on a private Xvfb of its own beside the rest, show
# in a window fitted to the desktop at the largest whole multiple, pixel for
# pixel as the PNG of the same command, and a key ends each with its status
# (1 for the text, which holds a character the code page lacks).
#
#   bash window.sh GLYMMER SOURCE_DIR
#
# Exits 77 (skipped) when a tool is missing, unless CI is set. With
# GLYMMER_UPDATE_SCREENSHOT=1 the window's picture of the sample font becomes
# docs/screenshot.png. GLYMMER_KEEP_WORK=1 keeps the work directory, with the
# screenshots, for a look after a failure.
set -u

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")
tools_dir=$(dirname "$glymmer")/tests
dump_frame=$(realpath -m "${GLYMMER_DUMP_FRAME:-$tools_dir/dump_frame}")
close_window=$(realpath -m "${GLYMMER_CLOSE_WINDOW:-$tools_dir/close_window}")
show_frame=$(realpath -m "${GLYMMER_SHOW_FRAME:-$(dirname "$glymmer")/show_frame}")

# A desktop that no whole multiple of 320x240 fills: the window must come out
# at three times, 960x720, with a margin of 20 and 40 pixels around it.
screen_w=1000
screen_h=800
expect_w=960
expect_h=720
expect_x=20
expect_y=40

# shellcheck source=lib/xvfb.sh
. "$(dirname "$0")/lib/xvfb.sh"

# shellcheck source=lib/outcome.sh
. "$(dirname "$0")/lib/outcome.sh"

# shellcheck source=lib/pictures.sh
. "$(dirname "$0")/lib/pictures.sh"

for tool in Xvfb xauth xdotool import convert compare identify; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$dump_frame" ] || fail "the dump_frame helper is not built: $dump_frame"
[ -x "$show_frame" ] || fail "the show_frame helper is not built: $show_frame"
[ -x "$close_window" ] || skip "the close_window helper is not built (no Xlib)"

fonts=()
shared_valid=$source_dir/../shared/fonts/valid
if [ -d "$shared_valid" ]; then
    first=$(find "$shared_valid" -maxdepth 1 -type f | sort | head -n 1)
    [ -n "$first" ] && fonts+=("$(realpath "$first")")
fi
sample_font=$source_dir/samples/sample.fnt
[ -f "$sample_font" ] && fonts+=("$sample_font")
[ ${#fonts[@]} -gt 0 ] || skip "no font: neither ../shared/fonts/valid nor samples/sample.fnt"

work=$(mktemp -d)
xvfb_pid=
glymmer_pid=
picture_pids=()
cleanup() {
    [ -n "$glymmer_pid" ] && kill "$glymmer_pid" 2>/dev/null
    for pid in "${picture_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    stop_xvfb
    exec 3>&- 2>/dev/null
    [ -n "${GLYMMER_KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" "$screen_w" "$screen_h" || fail "Xvfb did not start"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# In a sanitized build: the display libraries that SDL loads keep blocks until
# the process ends, which is no leak of the program's; headless runs elsewhere
# check the program's own.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The program runs in work/build on ../fonts/NAME, or on ../samples/sample.fnt
# as `make run` does, so that the title (which shows the argument) holds no
# path of this machine, and the screenshot is what `make run` shows.
run_dir=$work/build
mkdir -p "$run_dir" "$work/fonts" "$work/samples"
arguments=()
for font in "${fonts[@]}"; do
    if [ "$font" = "$sample_font" ]; then
        ln -s "$font" "$work/samples/sample.fnt"
        arguments+=("../samples/sample.fnt")
    else
        ln -s "$font" "$work/fonts/$(basename "$font")"
        arguments+=("../fonts/$(basename "$font")")
    fi
done
window=
title_pattern=

# Starts glymmer on font $1 in the run directory, standard input from fd 3
# or from the file $2, and waits for its window, titled with the font file's
# own name.
start_glymmer() {
    rm -f "$run_dir/temp.wfn"
    local name=${1##*/}
    title_pattern="^GLYMMER: ${name//./\\.}\$"
    if [ $# -gt 1 ]; then
        (cd "$run_dir" && exec "$glymmer" "$1" <"$2" >"$work/out.txt" 2>"$work/err.txt") &
    else
        (cd "$run_dir" && exec "$glymmer" "$1" <&3 >"$work/out.txt" 2>"$work/err.txt") &
    fi
    glymmer_pid=$!
    window=$(timeout 20 xdotool search --sync --name "$title_pattern" | head -n 1)
    [ -n "$window" ] || fail "no window titled 'GLYMMER: $name' appeared"
}

window_exists() {
    xdotool search --name "$title_pattern" >/dev/null 2>&1
}

# Waits up to 20 seconds for glymmer to end and checks how it ended ($1 names
# the way).
expect_clean_end() {
    local i status
    for i in $(seq 200); do
        kill -0 "$glymmer_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$glymmer_pid" 2>/dev/null && fail "$1: glymmer is still running"
    wait "$glymmer_pid"
    status=$?
    glymmer_pid=
    [ "$status" -eq 0 ] || fail "$1: status $status, stderr: $(cat "$work/err.txt")"
    window_exists && fail "$1: the window is still there"
    [ -f "$run_dir/temp.wfn" ] || fail "$1: no temp.wfn"
    echo "ok: $1 ends the run with status 0"
}

# The client area of the window: sets win_x, win_y, win_w, win_h.
read_geometry() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}

# Shoots the screen, cuts out the picture inside the window (as large as
# fits, centred, in the frame's shape: each pixel 6/5 as tall as wide, 4:3
# for 320x200) and samples it back at the centre of each of the frame's
# pixels. Retries until it matches the frame $1 (the headless one unless $3
# and $4 give another size), as the window may still show the cleared screen
# just after it appears. $2 names the case.
expect_picture() {
    local expected=$1 what=$2 frame_w=${3:-320} frame_h=${4:-200} pic_w pic_h pic_x pic_y
    local differ i across down whole
    across=$((frame_w * 5)) down=$((frame_h * 6))
    read_geometry
    if [ $((win_w * down)) -gt $((win_h * across)) ]; then
        pic_h=$win_h pic_w=$((win_h * across / down))
        # A window at a whole multiple has its height rounded down: the
        # multiple is shown whole, at the height it rounds to.
        whole=$(((pic_w + frame_w - 1) / frame_w * frame_w))
        if [ "$whole" -le "$win_w" ] && [ $((whole * down / across)) -le "$win_h" ]; then
            pic_w=$whole pic_h=$((whole * down / across))
        fi
    else
        pic_w=$win_w pic_h=$((win_w * down / across))
    fi
    pic_x=$((win_x + (win_w - pic_w) / 2))
    pic_y=$((win_y + (win_h - pic_h) / 2))
    for i in $(seq 20); do
        import -window root "$work/root.png" || fail "$what: no screenshot"
        convert "$work/root.png" -crop "${pic_w}x${pic_h}+${pic_x}+${pic_y}" +repage \
            "$work/picture.png"
        convert "$work/picture.png" -define sample:offset=50 -sample "${frame_w}x${frame_h}!" \
            "$work/sampled.png"
        differ=$(compare -metric AE "$expected" "$work/sampled.png" null: 2>&1)
        [ "$differ" = 0 ] && break
        sleep 0.25
    done
    [ "$differ" = 0 ] ||
        fail "$what: $differ of $((frame_w * frame_h)) pixels differ from the expected frame"
    if [ "$pic_w" -lt "$win_w" ] || [ "$pic_h" -lt "$win_h" ]; then
        expect_black_bars "$what"
    fi
    echo "ok: $what shows the expected frame pixel for pixel"
}

# Everything in the window outside the picture is black.
expect_black_bars() {
    local brightest
    convert "$work/root.png" -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage \
        -fill black -draw "rectangle $((pic_x - win_x)),$((pic_y - win_y)) \
$((pic_x - win_x + pic_w - 1)),$((pic_y - win_y + pic_h - 1))" "$work/bars.png"
    brightest=$(convert "$work/bars.png" -format '%[max]' info:)
    [ "$brightest" = 0 ] || fail "$1: the bars around the picture are not black"
}

# One picture run, its window on a private Xvfb of its own: the largest
# whole multiple of the frame's shape that the desktop holds, centred; the
# frame pixel for pixel; a key ends the run with the status given.
picture_window_case() {
    local name=$1 expected_status=$2 frame_w frame_h scale want_w want_h status
    shift 2
    work=$pictures/$name
    glymmer_pid=
    mkdir -p "$work"
    trap 'kill "$glymmer_pid" 2>/dev/null; stop_xvfb' EXIT
    fail() {
        local message=$*
        echo "FAIL: [$name] ${message#"[$name] "}"
        exit 1
    }
    start_xvfb "$work" "$screen_w" "$screen_h" || fail "Xvfb did not start"
    read -r frame_w frame_h < <(frame_size_of "$pictures/$name.ppm")
    scale=1
    while [ $(((scale + 1) * frame_w)) -le $screen_w ] &&
        [ $(((scale + 1) * frame_h * 6 / 5)) -le $screen_h ]; do
        scale=$((scale + 1))
    done
    want_w=$((scale * frame_w)) want_h=$((scale * frame_h * 6 / 5))
    local font_name=${picture_font##*/}
    title_pattern="^GLYMMER: ${font_name//./\\.}\$"
    (cd "$pictures" && exec "$glymmer" "$@" <text.txt >"$work/out.txt" 2>"$work/err.txt") &
    glymmer_pid=$!
    window=$(timeout 20 xdotool search --sync --name "$title_pattern" | head -n 1)
    [ -n "$window" ] || fail "no window titled 'GLYMMER: ${picture_font##*/}' appeared"
    read_geometry
    [ "$win_w" -eq $want_w ] && [ "$win_h" -eq $want_h ] ||
        fail "the window is ${win_w}x$win_h, not ${want_w}x$want_h"
    [ "$win_x" -eq $(((screen_w - want_w) / 2)) ] && [ "$win_y" -eq $(((screen_h - want_h) / 2)) ] ||
        fail "the window is at $win_x,$win_y, not centred"
    expect_picture "$pictures/$name.ppm" "[$name] the ${frame_w}x$frame_h frame at ${scale}x" \
        "$frame_w" "$frame_h"
    xdotool windowfocus --sync "$window"
    xdotool key a
    for _ in $(seq 200); do
        kill -0 "$glymmer_pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$glymmer_pid"
    status=$?
    glymmer_pid=
    [ "$status" -eq "$expected_status" ] ||
        fail "status $status, not $expected_status, stderr: $(cat "$work/err.txt")"
    window_exists && fail "the window is still there"
    echo "ok: [$name] a key ends the run with status $status"
}

pictures=$work/pictures
mkdir -p "$pictures"
link_picture_fonts "$pictures" "$source_dir" || fail "no font for the chart and the text"
write_expected_frame "$pictures" chart 0 "${chart_arguments[@]}" || fail "no chart frame"
write_expected_frame "$pictures" text "$text_status" "${text_arguments[@]}" || fail "no text frame"
for picture in chart text; do
    if [ $picture = chart ]; then
        (picture_window_case chart 0 "${chart_arguments[@]}") >"$pictures/$picture.log" 2>&1 &
    else
        (picture_window_case text "$text_status" "${text_arguments[@]}") \
            >"$pictures/$picture.log" 2>&1 &
    fi
    picture_pids+=($!)
done

# Standard input is a FIFO that this script holds open for writing, so the
# program sees redirected input that neither has a byte nor ends.
mkfifo "$work/input"
exec 3<>"$work/input"

for font in "${arguments[@]}"; do
    name=$(basename "$font")
    expected=$work/expected.ppm
    (cd "$run_dir" && "$dump_frame" "$font" "$expected" </dev/null >/dev/null) ||
        fail "$name: no headless frame"
    [ "$(identify -format '%k' "$expected")" -gt 1 ] || fail "$name: the headless frame is blank"

    start_glymmer "$font"
    read_geometry
    [ "$win_w" -eq $expect_w ] && [ "$win_h" -eq $expect_h ] ||
        fail "$name: window is ${win_w}x${win_h}, not ${expect_w}x${expect_h}"
    [ "$win_x" -eq $expect_x ] && [ "$win_y" -eq $expect_y ] ||
        fail "$name: window is at $win_x,$win_y, not centred at $expect_x,$expect_y"
    expect_picture "$expected" "$name: the window"
    if [ "${GLYMMER_UPDATE_SCREENSHOT:-}" = 1 ] && [ "$font" = ../samples/sample.fnt ]; then
        mkdir -p "$source_dir/docs"
        # Without dates in the file, an unchanged sheet gives the same bytes.
        convert "$work/picture.png" -strip -define png:exclude-chunks=date,time \
            "$source_dir/docs/screenshot.png"
        echo "wrote docs/screenshot.png"
    fi

    # A wider window keeps the picture 4:3, with bars at the sides.
    xdotool windowsize --sync "$window" 1000 600
    expect_picture "$expected" "$name: the window resized to 1000x600"

    # Modifier keys alone do not end the wait; the next real key does.
    xdotool windowfocus --sync "$window"
    xdotool key shift ctrl alt super Caps_Lock Caps_Lock
    sleep 0.5
    kill -0 "$glymmer_pid" 2>/dev/null || fail "$name: a modifier key alone ended the wait"
    xdotool key a
    expect_clean_end "$name: a key"
done

font=${arguments[0]}

start_glymmer "$font"
"$close_window" "$window" || fail "no close request could be sent"
expect_clean_end "closing the window"

for signal in TERM INT; do
    start_glymmer "$font"
    kill -"$signal" "$glymmer_pid"
    expect_clean_end "SIG$signal"
done

# Standard input is for the terminal and headless screens: the window stays
# open on its end and on a byte alike, until a key of its own.
expect_still_open() {
    sleep 1
    kill -0 "$glymmer_pid" 2>/dev/null || fail "$1 ended the run"
    window_exists || fail "$1 closed the window"
}
start_glymmer "$font" /dev/null
expect_still_open "standard input from /dev/null"
xdotool windowfocus --sync "$window"
xdotool key a
expect_clean_end "standard input from /dev/null, then a key"

start_glymmer "$font"
printf 'x' >&3
expect_still_open "a byte of redirected input"
xdotool windowfocus --sync "$window"
xdotool key a
expect_clean_end "a byte of redirected input, then a key"

# A frame of 200x150, whose picture is 10:9: at four times, 800x720, the
# largest whole multiple that the desktop holds, centred; again with bars
# after a resize; a key ends it with status 0.
title_pattern='^GLYMMER: frame 200x150$'
(cd "$run_dir" && exec "$show_frame" 200 150 "$work/other.ppm" <&3 >"$work/out.txt" \
    2>"$work/err.txt") &
glymmer_pid=$!
window=$(timeout 20 xdotool search --sync --name "$title_pattern" | head -n 1)
[ -n "$window" ] || fail "no window titled 'GLYMMER: frame 200x150' appeared"
read_geometry
[ "$win_w" -eq 800 ] && [ "$win_h" -eq 720 ] ||
    fail "the 200x150 frame's window is ${win_w}x${win_h}, not 800x720"
[ "$win_x" -eq 100 ] && [ "$win_y" -eq 40 ] ||
    fail "the 200x150 frame's window is at $win_x,$win_y, not centred at 100,40"
expect_picture "$work/other.ppm" "a 200x150 frame: the window" 200 150
xdotool windowsize --sync "$window" 1000 600
expect_picture "$work/other.ppm" "a 200x150 frame: the window resized to 1000x600" 200 150
xdotool windowfocus --sync "$window"
xdotool key a
for _ in $(seq 200); do
    kill -0 "$glymmer_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$glymmer_pid"
status=$?
glymmer_pid=
[ "$status" -eq 0 ] || fail "a 200x150 frame: status $status, stderr: $(cat "$work/err.txt")"
window_exists && fail "a 200x150 frame: the window is still there"
echo "ok: a 200x150 frame: a key ends the run with status 0"

pictures_failed=0
for i in "${!picture_pids[@]}"; do
    wait "${picture_pids[$i]}" || pictures_failed=1
done
cat "$pictures/chart.log" "$pictures/text.log"
[ $pictures_failed = 0 ] || fail "a picture's window did not show it"

exit 0
