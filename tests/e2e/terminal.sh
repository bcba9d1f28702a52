#!/usr/bin/env bash
# The terminal picture end to end: glymmer run by an interactive shell in a
# private tmux server, its picture captured and decoded back to 320x200 and
# compared with the frame of a headless run of the same font (and a test frame
# of another size, shown by the show_frame tool, exact where the cells hold it
# and otherwise scaled, with a hint under it and a note on standard error once
# the terminal is back); then each way out
# (a cursor key, Ctrl-C, redirected input, SIGTERM, SIGHUP, SIGUSR1, SIGALRM,
# a crash signal) must leave the terminal as it was: the same settings, the
# main screen with its text, the cursor shown, and nothing left over for the
# shell to read. Beside those cases, in servers of their own, the chart of a
# 256-character font and a text proof given on standard input (see
# lib/pictures.sh) must show exactly as the PNG of the same command, the
# text's run ending with status 1; and the chart on a terminal too small for
# it is scaled, with the hint under it and the note on standard error.
#
# Usage: bash terminal.sh GLYMMER SOURCE_DIR. Exit 77 (skipped) when tmux or a
# font is missing, except under CI, where a missing tool is a failure.
set -u

glymmer=$(realpath "$1")
source_dir=$2
tools=$(dirname "$glymmer")/tests
dump_frame=${GLYMMER_DUMP_FRAME:-$tools/dump_frame}
check_picture=${GLYMMER_CHECK_TERMINAL_PICTURE:-$tools/check_terminal_picture}
show_frame=${GLYMMER_SHOW_FRAME:-$(dirname "$glymmer")/show_frame}

skip_or_fail() {
    if [ -n "${CI:-}" ] && [ "${CI:-}" != false ]; then
        echo "FAIL: $1 (required under CI)"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

for tool in tmux convert identify; do
    command -v "$tool" >/dev/null || skip_or_fail "$tool is not installed"
done
for tool in "$dump_frame" "$check_picture" "$show_frame"; do
    if [ ! -x "$tool" ]; then
        echo "FAIL: the test tool $tool is not built"
        exit 1
    fi
done

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
# shellcheck source=lib/pictures.sh
. "$(dirname "$0")/lib/pictures.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || { echo "SKIP: no font to show"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-terminal-XXXXXX")
# A server of its own for each case, so that no case meets one still ending.
socket_base=glymmer-e2e-$$-$RANDOM
socket=$socket_base-0
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
tmx() { tmux -u -L "$socket" -f /dev/null "$@"; }
# tmux leaves the socket file of a server it killed where -L put it; each
# server's file goes with it.
socket_dir=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)
stop_server() {
    tmx kill-server 2>/dev/null
    rm -f "$socket_dir/$socket"
}
cleanup() {
    local status=$?
    stop_server
    rm -rf "$work"
    local left
    left=$(find "$socket_dir" -maxdepth 1 -name "$socket_base-*" -print -delete 2>/dev/null)
    if [ -n "$left" ]; then
        echo "FAIL: tmux sockets left behind: ${left//$'\n'/ }"
        exit 1
    fi
    exit $status
}
trap cleanup EXIT

# Both runs get the same argument, so the sheet's title is the same. The
# checker takes the headless frame as raw bytes or as a PPM image.
name=$(basename "$font")
ln -s "$font" "$work/$name"
if ! (cd "$work" && "$dump_frame" "$name" headless-frame </dev/null >/dev/null); then
    echo "FAIL: the headless run of $name gave no frame"
    exit 1
fi

# One run as the shell's foreground job. Saves the terminal settings before
# and after, the status, and then the next line the shell reads from the
# terminal: a key's unread bytes would show at its start. The chart's and
# the text's arguments are those link_picture_fonts set, if it was called.
write_pane_run() {
    cat >"$work/pane_run.sh" <<EOF
cd $(printf %q "$work")
n=\$1
printf '\033[H\033[2J'
printf 'text before run %s\n' "\$n"
stty -a >"\$n.before"
ulimit -c 0
# The pid is that of glymmer itself: sh writes its own and then becomes it.
run='echo \$\$ >"\$0.pid"; exec env -u DISPLAY -u WAYLAND_DISPLAY "\$@"'
case \$2 in
terminal) sh -c "\$run" "\$n" $(printf %q "$glymmer") $(printf %q "$name") ;;
null) sh -c "\$run" "\$n" $(printf %q "$glymmer") $(printf %q "$name") </dev/null ;;
fifo) sh -c "\$run" "\$n" $(printf %q "$glymmer") $(printf %q "$name") <"\$n.fifo" ;;
frame) sh -c "\$run" "\$n" $(printf %q "$show_frame") 157 93 "\$n.frame.ppm" ;;
large-frame) sh -c "\$run" "\$n" $(printf %q "$show_frame") 400 300 "\$n.frame.ppm" ;;
chart) sh -c "\$run" "\$n" $(printf %q "$glymmer") ${chart_arguments[@]+$(printf '%q ' "${chart_arguments[@]}")} ;;
text) sh -c "\$run" "\$n" $(printf %q "$glymmer") ${text_arguments[@]+$(printf '%q ' "${text_arguments[@]}")} <text.txt ;;
esac
echo \$? >"\$n.status.part"
stty -a >"\$n.after"
mv "\$n.status.part" "\$n.status"
IFS= read -r line
printf '%s\n' "\$line" >"\$n.line.part"
mv "\$n.line.part" "\$n.line"
EOF
}
write_pane_run

failures=0
fail() {
    echo "FAIL [$case_name]: $1"
    failures=$((failures + 1))
}

# Polls for a condition, up to about 20 seconds.
wait_until() {
    local tries=0
    until eval "$1"; do
        tries=$((tries + 1))
        [ $tries -lt 200 ] || return 1
        sleep 0.1
    done
}

pane() { tmx display -p -t e2e "$1"; }
capture() { tmx capture-pane -p -t e2e >"$work/capture.txt"; }
# The frame the run shows: the headless sheet's, or the test frame that the
# show_frame tool wrote.
expected_frame=
picture_matches() {
    capture
    "$check_picture" "$work/capture.txt" "${expected_frame:-$work/headless-frame}" \
        "$(pane '#{pane_width}')" "$(pane '#{pane_height}')" >"$work/check.txt"
}
has_braille() { LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' "$work/capture.txt"; }
shows_text() { grep -qx "$1" "$work/capture.txt"; }

# Starts the shell in a fresh server, 330x110 cells or the size given.
start_shell() {
    local size=${1:-330x110}
    stop_server
    socket=$socket_base-$((${socket##*-} + 1))
    tmx new-session -d -s e2e -x "${size%x*}" -y "${size#*x}" \
        "env -u DISPLAY -u WAYLAND_DISPLAY PS1='\$ ' bash --norc --noprofile -i" \; \
        set -g status off || return 1
    wait_until 'capture; grep -q "^[$]" "$work/capture.txt"'
}

# Checks while the sheet is up: the exact picture on the alternate screen,
# the cursor hidden, the main screen's text out of sight.
check_shown() {
    if ! wait_until picture_matches; then
        fail "the picture does not match the headless frame: $(head -c 600 "$work/check.txt")"
        return 1
    fi
    [ "$(pane '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
    [ "$(pane '#{cursor_flag}')" = 0 ] || fail "the cursor is shown over the picture"
    shows_text "text before run $n" && fail "the main screen shows through"
    return 0
}

# Checks after the run: its status, and the terminal as it was.
check_restored() {
    local expected_status=$1
    if ! wait_until '[ -f "$work/$n.status" ]'; then
        fail "the run did not end"
        return 1
    fi
    local status
    status=$(cat "$work/$n.status")
    [ "$status" = "$expected_status" ] || fail "status $status, expected $expected_status"
    cmp -s "$work/$n.before" "$work/$n.after" ||
        fail "terminal settings changed: $(diff "$work/$n.before" "$work/$n.after" | tr '\n' ' ')"
    wait_until '[ "$(pane "#{alternate_on}")" = 0 ]' || fail "still on the alternate screen"
    [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor stays hidden"
    capture
    shows_text "text before run $n" || fail "the main screen lost its text"
    has_braille && fail "the picture is left on the main screen"
    tmx send-keys -t e2e -l "clean line $n"
    tmx send-keys -t e2e Enter
    if ! wait_until '[ -f "$work/$n.line" ]'; then
        fail "the shell did not read its next line"
        return 1
    fi
    local line
    line=$(cat "$work/$n.line")
    [ "$line" = "clean line $n" ] || fail "the shell's next line was '$line' (stray bytes)"
}

# Starts run n with the input given and waits for glymmer's pid.
start_run() {
    n=$1
    rm -f "$work/$n".*
    [ "$2" = fifo ] && mkfifo "$work/$n.fifo" && exec 3<>"$work/$n.fifo"
    tmx send-keys -t e2e -l "bash $work/pane_run.sh $n $2"
    tmx send-keys -t e2e Enter
    wait_until '[ -s "$work/$n.pid" ]' || fail "glymmer did not start"
}

# The chart and the text, in a work directory and tmux servers of their own,
# run in the background beside the cases below. Ends with the number of
# checks that failed as its status.
picture_cases() {
    work=$work/pictures
    socket_base=$socket_base-pictures
    socket=$socket_base-0
    failures=0
    mkdir -p "$work"
    trap stop_server EXIT
    if ! link_picture_fonts "$work" "$source_dir" ||
        ! write_expected_frame "$work" chart 0 "${chart_arguments[@]}" ||
        ! write_expected_frame "$work" text "$text_status" "${text_arguments[@]}"; then
        echo "FAIL [pictures]: no frame of the chart or of the text"
        exit 1
    fi
    write_pane_run
    local entry number=0 frame_w frame_h
    for entry in "the chart|chart|0" "the text on standard input|text|$text_status"; do
        IFS='|' read -r case_name input expected <<<"$entry"
        number=$((number + 1))
        if ! start_shell; then
            fail "the shell in tmux did not start"
            continue
        fi
        start_run "$number" "$input"
        expected_frame=$work/$input.ppm
        if check_shown; then
            tmx send-keys -t e2e q
            check_restored "$expected"
            tmx capture-pane -p -J -t e2e >"$work/capture.txt"
            grep -q 'scaled down' "$work/capture.txt" && fail "an exact picture noted as scaled"
        else
            kill -s KILL "$(cat "$work/$n.pid" 2>/dev/null)" 2>/dev/null
        fi
    done

    # Too small for the chart: scaled, the hint under it, the note after.
    case_name="the chart, scaled"
    read -r frame_w frame_h < <(frame_size_of "$work/chart.ppm")
    local exact="$(((frame_w + 1) / 2))x$(((frame_h + 3) / 4))"
    if start_shell 80x24; then
        start_run 9 chart
        wait_until 'capture; grep -q "Exact picture from $exact cells; this terminal has 80x24[.]" "$work/capture.txt"' ||
            fail "no hint under the scaled picture: $(grep -v '^ *$' "$work/capture.txt" | tail -1)"
        tmx send-keys -t e2e q
        check_restored 0
        tmx capture-pane -p -J -t e2e >"$work/capture.txt"
        grep -q "^glymmer: the ${frame_w}x$frame_h frame was shown scaled down, some of its pixels left out; a terminal of $exact cells shows it exactly$" "$work/capture.txt" ||
            fail "no note on standard error: $(grep -v '^ *$' "$work/capture.txt" | tail -3)"
    else
        fail "the shell in tmux did not start"
    fi
    [ $failures = 0 ] && echo "the chart and the text passed with $picture_font"
    exit $((failures > 0))
}
(picture_cases) >"$work/pictures.log" 2>&1 &
pictures_pid=$!

# Each case: a name, how standard input is given, how the run is ended, the
# status the shell then reports (a signal's default action: 128 + it), and the
# terminal's size in cells when not the default. tmux answers the query for
# itself and passes no pictures on, so it gets braille; from 160x50 on exact.
cases=(
    "cursor key|terminal|keys Up|0"
    "function key|terminal|keys F1|0"
    "Ctrl-C|terminal|keys C-c|0"
    "SIGTERM|terminal|signal TERM|143"
    "SIGHUP|terminal|signal HUP|129"
    "SIGUSR1|terminal|signal USR1|138"
    "SIGALRM|terminal|signal ALRM|142"
    "crash signal|terminal|signal SEGV|139"
    "byte on redirected input|fifo|byte|0"
    "key while input is redirected|fifo|keys Down|0"
    "resized while shown|terminal|resize|0"
    "the smallest exact size|terminal|keys q|0|160x50"
    "a 157x93 frame|frame|keys q|0"
    "a 157x93 frame, the smallest exact size|frame|keys q|0|79x24"
)

run_number=0
for entry in "${cases[@]}"; do
    IFS='|' read -r case_name input ending expected size <<<"$entry"
    run_number=$((run_number + 1))
    if ! start_shell "$size"; then
        fail "the shell in tmux did not start"
        continue
    fi
    start_run "$run_number" "$input"
    expected_frame=
    [ "$input" = frame ] && expected_frame=$work/$n.frame.ppm
    if check_shown; then
        case $ending in
        keys*) tmx send-keys -t e2e "${ending#keys }" ;;
        signal*) kill -s "${ending#signal }" "$(cat "$work/$n.pid")" ;;
        byte) printf x >&3 ;;
        resize)
            tmx resize-window -t e2e -x 80 -y 24
            # The old picture lay outside the shrunk screen: braille on it now
            # means a scaled picture was drawn for the new size.
            wait_until 'capture; has_braille' || fail "no picture after shrinking to 80x24"
            [ "$(pane '#{pane_width}x#{pane_height}')" = 80x24 ] || fail "tmux did not resize"
            # The line under the scaled picture tells what shows it exactly.
            wait_until 'capture; grep -q "Exact picture from 160x50 cells; this terminal has 80x24[.]" "$work/capture.txt"' ||
                fail "no hint under the scaled picture: $(grep -v '^ *$' "$work/capture.txt" | tail -1)"
            tmx resize-window -t e2e -x 330 -y 110
            wait_until picture_matches ||
                fail "the exact picture was not drawn again: $(head -c 600 "$work/check.txt")"
            tmx send-keys -t e2e x
            ;;
        esac
        check_restored "$expected"
    else
        kill -s KILL "$(cat "$work/$n.pid" 2>/dev/null)" 2>/dev/null
    fi
    [ "$input" = fifo ] && exec 3>&-
done

# A frame larger than the terminal's cells hold: scaled, the line under it
# tells what shows it exactly, and once the terminal is back standard error
# says so too.
case_name="a 400x300 frame, scaled"
run_number=$((run_number + 1))
if start_shell 80x24; then
    start_run "$run_number" large-frame
    wait_until 'capture; has_braille' || fail "no picture"
    wait_until 'capture; grep -q "Exact picture from 200x75 cells; this terminal has 80x24[.]" "$work/capture.txt"' ||
        fail "no hint under the scaled picture: $(grep -v '^ *$' "$work/capture.txt" | tail -1)"
    tmx send-keys -t e2e q
    check_restored 0
    # The note is longer than a line: its wrapped lines joined.
    tmx capture-pane -p -J -t e2e >"$work/capture.txt"
    grep -q "^glymmer: the 400x300 frame was shown scaled down, some of its pixels left out; a terminal of 200x75 cells shows it exactly$" "$work/capture.txt" ||
        fail "no note on standard error: $(grep -v '^ *$' "$work/capture.txt" | tail -3)"
else
    fail "the shell in tmux did not start"
fi

# Redirected input at its end: the sheet ends at once, and the terminal is
# still put back.
case_name="input at its end"
run_number=$((run_number + 1))
if start_shell; then
    start_run "$run_number" null
    check_restored 0
else
    fail "the shell in tmux did not start"
fi

wait "$pictures_pid" || failures=$((failures + 1))
cat "$work/pictures.log"

if [ $failures -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all terminal cases passed with $name"
