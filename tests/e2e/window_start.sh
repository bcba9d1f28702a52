#!/usr/bin/env bash
# The window program's start. A run that may show a window converts the font
# and draws its frame first, then becomes the window program by exec, with no
# process forked before it:
#  - a font that turns out refused, or a conversion that fails, starts no
#    window program and shows no window, and says exactly what it says
#    without a display, with the same status;
#  - a run that never wants a window (--png, also to a pipe; a named terminal
#    or headless screen; the actions; a pipe without a display) starts no
#    other program and no process;
#  - where SDL's library lacks a function the window program calls, a named
#    window says so and ends with status 1, and otherwise the sheet goes
#    headless; SDL's video starts with Xlib's compose table left unread, and
#    the user's own compose setting is back once it has started;
#  - a window program that cannot be run costs nothing but the window: the
#    run goes on headless and prints everything once;
#  - the window program takes a frame of any size from its file, and refuses
#    one that holds more or fewer pixels than its header names.
#
#   bash window_start.sh GLYMMER SOURCE_DIR
#
# Exits 77 (skipped) when a tool is missing, unless CI is set.
set -u

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")
window_program=$(dirname "$glymmer")/glymmer-window

# shellcheck source=lib/outcome.sh
. "$(dirname "$0")/lib/outcome.sh"

for tool in strace Xvfb xauth xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$window_program" ] || fail "no window program beside the program"
watch_windows=${GLYMMER_WATCH_WINDOWS:-}
if [ -z "$watch_windows" ] || [ ! -x "$watch_windows" ]; then
    skip "the watch_windows helper is not built (no Xlib)"
fi
fake_sdl=${GLYMMER_FAKE_SDL:-}
fake_sdl_incomplete=${GLYMMER_FAKE_SDL_INCOMPLETE:-}
[ -f "$fake_sdl/libSDL2-2.0.so.0" ] || fail "the stand-in for SDL is not built: $fake_sdl"
[ -f "$fake_sdl_incomplete/libSDL2-2.0.so.0" ] ||
    fail "the incomplete stand-in for SDL is not built: $fake_sdl_incomplete"

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || skip "no font to show"

# shellcheck source=lib/xvfb.sh
. "$(dirname "$0")/lib/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-window-start-XXXXXX")
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 800 600 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER XCOMPOSEFILE
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
banner='GLYMMER: Display a SCI font, by the GLYMMER authors'
notice='glymmer: no display or terminal to show the sheet on; --png FILE FONT saves it as a picture'
# A display that is named but not there: a window is tried on it and fails.
absent_display=:9999

# The fonts, made here: a good one, one that is no SCI font, one of 64
# characters, and one of 128 codes sharing a 255x255 glyph, which would
# convert to more than a WGT font file holds.
fonts=$work/fonts
mkdir -p "$fonts"
cp "$font" "$fonts/good.000"
printf 'not a font at all' >"$fonts/nofont.000"
{
    printf '\x87\0\0\0\x40\0\x08\0'
    for _ in $(seq 64); do printf '\x86\x00'; done
    printf '\x01\x01\x80'
} >"$fonts/count64.000"
{
    printf '\x87\0\0\0\x80\0\0\0'
    for _ in $(seq 128); do printf '\x06\x01'; done
    printf '\xff\xff'
} >"$fonts/toolarge.000"

# Each case runs in a folder of its own, named after the case in letters and
# digits alone, and writes its failures beside it; the cases run side by side.
case_dir() {
    local dir
    dir=$work/cases/$(printf '%s' "$1" | tr -c 'A-Za-z0-9' _)
    mkdir -p "$dir"
    echo "$dir"
}

note_failure() {
    echo "FAIL [$1]: $2" >>"$(case_dir "$1").fail"
}

# A refused font or a failed conversion with the display there: the window
# program never starts (strace sees no exec of it), no window is mapped, and
# the run's output, messages, status and temp.wfn are those of the same run
# without a display.
refused_without_window() {
    local name=$1
    shift
    local dir with without status_with status_without
    dir=$(case_dir "$name")
    with=$dir/with
    without=$dir/without
    mkdir -p "$with" "$without"
    (cd "$with" && "$watch_windows" "$dir/report" strace -f -qq -o "$dir/calls" -e trace=execve \
        "$glymmer" "$@" </dev/null >"$dir/with.out" 2>"$dir/with.err")
    status_with=$?
    (cd "$without" && env -u DISPLAY "$glymmer" "$@" </dev/null >"$dir/without.out" \
        2>"$dir/without.err")
    status_without=$?
    if grep -q -E "execve\(\"[^\"]*glymmer-window\"" "$dir/calls"; then
        note_failure "$name" "the window program was started for a run that shows nothing"
    fi
    [ "$(cat "$dir/report")" = "mapped 0" ] ||
        note_failure "$name" "a window appeared: $(cat "$dir/report")"
    [ "$status_with" -eq "$status_without" ] ||
        note_failure "$name" "status $status_with, without a display $status_without"
    [ "$status_with" -ne 0 ] || note_failure "$name" "the run did not fail"
    cmp -s "$dir/with.out" "$dir/without.out" ||
        note_failure "$name" "standard output '$(cat "$dir/with.out")', without a display '$(cat "$dir/without.out")'"
    cmp -s "$dir/with.err" "$dir/without.err" ||
        note_failure "$name" "standard error '$(cat "$dir/with.err")', without a display '$(cat "$dir/without.err")'"
    if { [ -e "$with/temp.wfn" ] && [ ! -e "$without/temp.wfn" ]; } ||
        { [ ! -e "$with/temp.wfn" ] && [ -e "$without/temp.wfn" ]; }; then
        note_failure "$name" "temp.wfn is there in one run and not in the other"
    fi
}

# The good font with the display there maps its window (so the watch sees
# windows at all), which the watch ends by SIGTERM: status 0.
shown_with_window() {
    local name=$1 dir status
    dir=$(case_dir "$name")
    (cd "$dir" && "$watch_windows" "$dir/report" "$glymmer" "$fonts/good.000" </dev/null \
        >"$dir/out" 2>"$dir/err")
    status=$?
    [ "$(cat "$dir/report")" = "mapped 0" ] && note_failure "$name" "the watch saw no window"
    [ "$status" -eq 0 ] || note_failure "$name" "status $status, stderr $(cat "$dir/err")"
    [ "$(cat "$dir/out")" = "$banner" ] || note_failure "$name" "output '$(cat "$dir/out")'"
}

# A run that never wants a window, though a display is named: strace sees the
# program's own start and no other program or process. With "starts" as $2
# the run is one that does try a window: it becomes the window program by
# exec, with no process started before that.
never_starts() {
    local name=$1 expect=$2 command=$3 dir started
    dir=$(case_dir "$name")
    cp "$fonts/good.000" "$dir/font.001"
    (cd "$dir" && DISPLAY=$absent_display GLYMMER=$glymmer \
        STRACE="strace -f -qq -o $dir/calls -e trace=execve,fork,vfork,clone,clone3" \
        bash -c "$command" </dev/null >"$dir/out" 2>"$dir/err")
    started=$(grep -c -E 'execve\(|fork\(|clone3?\(' "$dir/calls")
    if [ "$expect" = starts ]; then
        grep -q -E "execve\(\"[^\"]*glymmer-window\"" "$dir/calls" ||
            note_failure "$name" "the window program was not started"
        local before
        before=$(awk '/execve\("[^"]*glymmer-window"/ { exit } /fork\(|clone3?\(/ { print }' \
            "$dir/calls")
        [ -z "$before" ] ||
            note_failure "$name" "a process was started before the window program: $before"
    elif [ "$started" -ne 1 ]; then
        note_failure "$name" "started $((started - 1)) other program(s) or process(es): $(grep -v -m 3 "$glymmer\"" "$dir/calls")"
    fi
}

# SDL's library replaced by a stand-in: $2 is the folder it is in.
with_fake_sdl() {
    local name=$1 library=$2 expect_status=$3 expect_err=$4
    shift 4
    local dir status
    dir=$(case_dir "$name")
    (cd "$dir" && DISPLAY=$absent_display LD_LIBRARY_PATH=$library \
        GLYMMER_FAKE_SDL_NOTES=$dir/notes "$@" </dev/null >"$dir/out" 2>"$dir/err")
    status=$?
    [ "$status" -eq "$expect_status" ] || note_failure "$name" "status $status"
    [ "$(cat "$dir/out")" = "$banner" ] || note_failure "$name" "output '$(cat "$dir/out")'"
    [ "$(cat "$dir/err")" = "$expect_err" ] || note_failure "$name" "standard error '$(cat "$dir/err")'"
    [ -f "$dir/temp.wfn" ] || note_failure "$name" "no temp.wfn"
}

# The notes of the complete stand-in: SDL's events start with the user's
# compose setting, the video with none, and the end sees the user's again.
expect_compose_notes() {
    local name=$1 user=$2 dir
    dir=$(case_dir "$name")
    local expected="init 0x4000 XCOMPOSEFILE=$user
init 0x20 XCOMPOSEFILE=/dev/null
quit 0x0 XCOMPOSEFILE=$user"
    [ "$(cat "$dir/notes" 2>/dev/null)" = "$expected" ] ||
        note_failure "$name" "SDL saw: $(cat "$dir/notes" 2>/dev/null)"
}

# The window program started by hand with a frame in a file, as a run hands
# it over: the frame's width and height as little-endian 16-bit words, then
# $4 pixels. A whole frame of any size shows (here headless, the display
# being absent); one with more or fewer pixels than its size is refused with
# status 2. The arguments after $6 follow the title.
frame_in_a_file() {
    local name=$1 width=$2 height=$3 bytes=$4 expect_status=$5 expect_err=$6 dir status
    shift 6
    dir=$(case_dir "$name")
    {
        # shellcheck disable=SC2059
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((width & 255)) $((width >> 8)) \
            $((height & 255)) $((height >> 8)))"
        head -c "$bytes" /dev/zero
    } >"$dir/frame"
    (cd "$dir" && DISPLAY=$absent_display "$window_program" 3 "GLYMMER: x" "$@" 3<"$dir/frame" \
        </dev/null >"$dir/out" 2>"$dir/err")
    status=$?
    [ "$status" -eq "$expect_status" ] || note_failure "$name" "status $status"
    [ "$(cat "$dir/err")" = "$expect_err" ] || note_failure "$name" "standard error '$(cat "$dir/err")'"
}

# The incomplete stand-in is refused as it loads: none of it is called.
expect_no_notes() {
    local dir
    dir=$(case_dir "$1")
    [ ! -e "$dir/notes" ] || note_failure "$1" "SDL was used: $(cat "$dir/notes")"
}

# A window program that is there but cannot be run.
unrunnable_window_program() {
    local name=$1 dir status
    dir=$(case_dir "$name")
    cp "$glymmer" "$dir/glymmer"
    printf 'no program' >"$dir/glymmer-window"
    chmod +x "$dir/glymmer-window"
    (cd "$dir" && DISPLAY=$absent_display strace -f -qq -o "$dir/calls" -e trace=execve \
        ./glymmer "$fonts/good.000" </dev/null >"$dir/out" 2>"$dir/err")
    status=$?
    grep -q 'glymmer-window".* = -1 ENOEXEC' "$dir/calls" ||
        note_failure "$name" "the window program was not tried"
    [ "$status" -eq 0 ] || note_failure "$name" "status $status"
    [ "$(cat "$dir/out")" = "$banner" ] || note_failure "$name" "output '$(cat "$dir/out")'"
    [ "$(cat "$dir/err")" = "$notice" ] || note_failure "$name" "standard error '$(cat "$dir/err")'"
    [ -f "$dir/temp.wfn" ] || note_failure "$name" "no temp.wfn"
}

# The watch sees every window on the server, so the one case that shows a
# window runs first, alone. The others run side by side; only they are waited
# for, not the X server.
shown_with_window "a good font"
mkdir -p "$work/cases"
cases=()
side_by_side() {
    "$@" &
    cases+=($!)
}
side_by_side refused_without_window "a file that does not open" "$fonts/missing.000"
side_by_side refused_without_window "no SCI font" "$fonts/nofont.000"
side_by_side refused_without_window "64 characters" "$fonts/count64.000"
side_by_side refused_without_window "64 characters, the window named" \
    --screen window "$fonts/count64.000"
side_by_side refused_without_window "too large for a WGT font file" "$fonts/toolarge.000"
side_by_side refused_without_window "the converted font cannot be written" \
    --wfn nowhere/x.wfn "$fonts/good.000"
# The command lines are run by bash -c in the case's folder.
# shellcheck disable=SC2016
{
    side_by_side never_starts "--png" never '$STRACE "$GLYMMER" --png sheet.png font.001'
    side_by_side never_starts "--png - into a pipe" never \
        '$STRACE "$GLYMMER" --png - font.001 | cat >sheet.png'
    side_by_side never_starts "--screen headless" never \
        '$STRACE "$GLYMMER" --screen headless font.001'
    side_by_side never_starts "--screen terminal" never \
        '$STRACE "$GLYMMER" --screen terminal font.001'
    side_by_side never_starts "--list" never '$STRACE "$GLYMMER" --list .'
    side_by_side never_starts "--extract" never '$STRACE "$GLYMMER" --extract x.000 font.001'
    side_by_side never_starts "--bdf" never '$STRACE "$GLYMMER" --bdf x.bdf font.001'
    side_by_side never_starts "a pipe without a display" never \
        'env -u DISPLAY $STRACE "$GLYMMER" font.001 | cat >out.txt'
    side_by_side never_starts "a window tried" starts '$STRACE "$GLYMMER" font.001'
}
side_by_side with_fake_sdl "SDL lacks a function, the window named" "$fake_sdl_incomplete" 1 \
    "glymmer: no window can be shown here: SDL2 could not open one" \
    "$glymmer" --screen window "$fonts/good.000"
side_by_side with_fake_sdl "SDL lacks a function" "$fake_sdl_incomplete" 0 "$notice" \
    "$glymmer" "$fonts/good.000"
side_by_side with_fake_sdl "no video, a compose setting of the user's" "$fake_sdl" 1 \
    "glymmer: no window can be shown here: SDL2 could not open one" \
    env XCOMPOSEFILE=/the/user/compose "$glymmer" --screen window "$fonts/good.000"
side_by_side with_fake_sdl "no video, no compose setting" "$fake_sdl" 0 "$notice" \
    "$glymmer" "$fonts/good.000"
side_by_side unrunnable_window_program "a window program that cannot be run"
side_by_side frame_in_a_file "a whole frame in a file" 320 200 64000 0 "$notice"
side_by_side frame_in_a_file "a whole frame of another size in a file" 37 23 851 0 "$notice"
side_by_side frame_in_a_file "a frame cut short in a file" 320 200 63999 2 \
    "glymmer-window: started by glymmer, with the descriptor of a frame"
side_by_side frame_in_a_file "a frame with a byte too many in a file" 37 23 852 2 \
    "glymmer-window: started by glymmer, with the descriptor of a frame"
# The words after the title: a run that failed already ends with status 1
# after the key, on whatever screen took over from the window; words out of
# their order, or unknown, are refused.
side_by_side frame_in_a_file "a frame of a run that failed" 37 23 851 1 "$notice" \
    input-spent failed
side_by_side frame_in_a_file "words out of their order" 37 23 851 2 \
    "glymmer-window: started by glymmer, with the descriptor of a frame" failed window
side_by_side frame_in_a_file "an unknown word" 37 23 851 2 \
    "glymmer-window: started by glymmer, with the descriptor of a frame" status=1
wait "${cases[@]}"

expect_no_notes "SDL lacks a function, the window named"
expect_no_notes "SDL lacks a function"
expect_compose_notes "no video, a compose setting of the user's" /the/user/compose
expect_compose_notes "no video, no compose setting" "(unset)"

failed=0
for report in "$work"/cases/*.fail; do
    [ -f "$report" ] || continue
    cat "$report"
    failed=1
done
[ "$failed" = 0 ] || exit 1
echo "ok: the window program's start, in $(find "$work/cases" -mindepth 1 -maxdepth 1 -type d | wc -l) cases"
