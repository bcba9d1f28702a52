# shellcheck shell=bash
# Sourced by the end-to-end scripts of terminals that show real pixels (kitty
# graphics, sixel). The script defines, before calling run_pixel_cases:
#
#   emulator              the emulator's command, for the messages
#   launch_terminal DIR COLUMNS ROWS NAME COMMAND
#                         starts the emulator in the background on $DISPLAY,
#                         COLUMNS x ROWS cells, its text area at the window's
#                         top left corner, WM_CLASS instance NAME, running the
#                         shell command COMMAND; sets terminal_pid. Uses the
#                         colours terminal_background, terminal_black (its
#                         colour 0) and terminal_cursor.
#
# Each case runs in a private Xvfb of its own, side by side with the others:
# glymmer starts in the emulator on the font, the screenshot must show the
# headless frame pixel for pixel at 4:3, as large as fits and centred (again
# after a resize where the case asks for one), and a key must end the run with
# status 0, leaving the area clear and the cursor shown. The case named
# "frame" runs the show_frame tool instead, on a test frame of 200x150, which
# must show the same way in its own shape (10:9). The cases named "chart" and
# "text" show the chart of a 256-character font and a text proof, its text on
# standard input (lib/pictures.sh), which must show the same way as the PNG of
# the same command, the text's run ending with status 1 (a character the
# code page lacks) and neither telling of a scaled picture on standard error;
# a name ending in "-scaled" is a terminal too small for the exact picture,
# whose run, once the picture is up and a key ends it, tells on standard
# error what terminal shows the frame exactly.

# Colours no VGA colour comes near, so that the picture stands out from the
# empty terminal: its background, its black (colour 0, in which the program
# clears the screen around the picture) and its cursor.
terminal_background='#123456'
terminal_black='#0c1c2c'
terminal_cursor='#ff40c8'
screen_size=(1200 800)

# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# shellcheck source=first_font.sh
. "$(dirname "${BASH_SOURCE[0]}")/first_font.sh"
# shellcheck source=pictures.sh
. "$(dirname "${BASH_SOURCE[0]}")/pictures.sh"

pixel_fail() {
    echo "FAIL: $*"
    exit 1
}

pixel_skip() {
    if [ -n "${CI:-}" ] && [ "${CI:-}" != false ]; then
        pixel_fail "$* (required under CI)"
    fi
    echo "SKIP: $*"
    exit 77
}

# Polls a condition every 0.2 seconds for up to $1 seconds.
poll() {
    local seconds=$1 tries=0
    shift
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -lt $((seconds * 5)) ] || return 1
        sleep 0.2
    done
}

# Screenshot of the whole server, 8 bits a channel, as the checker reads it.
shoot() {
    import -window root -depth 8 "$case_dir/shot.ppm" 2>/dev/null
}

picture_shown() {
    shoot && "$check_picture" shown "$case_dir/shot.ppm" "$frame" "$1" \
        "$terminal_background,$terminal_black" "$terminal_cursor" >"$case_dir/check.txt"
}

area_cleared() {
    shoot && "$check_picture" cleared "$case_dir/shot.ppm" "$1" \
        "$terminal_background,$terminal_black" "$terminal_cursor" >"$case_dir/check.txt"
}

# Something other than the empty terminal shows in the area.
area_drawn() {
    shoot || return 1
    "$check_picture" cleared "$case_dir/shot.ppm" "$1" "$terminal_background,$terminal_black" \
        "$terminal_cursor" >"$case_dir/check.txt"
    [ $? = 1 ]
}

# Whether a picture is drawn in the area and has stayed the same over three
# looks 0.2 s apart: a scaled picture has no frame to compare with, and a
# key pressed while the terminal is still being asked ends the run before
# any picture (and its note) comes.
area_settled() {
    area_drawn "$1" || return 1
    mv "$case_dir/shot.ppm" "$case_dir/settled.ppm"
    local look
    for look in 1 2; do
        sleep 0.2
        area_drawn "$1" && cmp -s "$case_dir/shot.ppm" "$case_dir/settled.ppm" || return 1
    done
}

# Whether the emulator has drawn its window once: its bottom right corner
# (away from the cursor) shows the terminal's background. Until then kitty,
# on software OpenGL, is busy building its renderer and may answer later than
# the program waits.
terminal_drawn() {
    local corner
    corner=$(import -window root -crop "1x1+$((win_x + win_w - 1))+$((win_y + win_h - 1))" \
        -depth 8 txt:- 2>/dev/null)
    [[ ${corner,,} == *"$terminal_background"* ]]
}

# The text area less its bottom line for a window of this size: whole cells,
# from the window's corner. Sets area.
text_area_less_bottom() {
    local columns=$(((win_w - spare_w) / cell_w)) rows=$(((win_h - spare_h) / cell_h))
    area="$((columns * cell_w))x$(((rows - 1) * cell_h))+$win_x+$win_y"
}

read_geometry() {
    local WINDOW X='' Y='' WIDTH='' HEIGHT='' SCREEN geometry
    geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || return 1
    eval "$geometry"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
    [ -n "$win_w" ]
}

case_cleanup() {
    local pid
    pid=$(cat "$case_dir/pid" 2>/dev/null)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    if [ -n "${terminal_pid:-}" ]; then
        kill "$terminal_pid" 2>/dev/null
        wait "$terminal_pid" 2>/dev/null
    fi
    stop_xvfb
}

# pixel_case NAME COLUMNS ROWS [RESIZE_COLUMNS RESIZE_ROWS]: one run, in a
# subshell of its own. Prints what it checked; exits 1 at the first failure.
pixel_case() {
    local name=$1 columns=$2 rows=$3 resize_columns=${4:-} resize_rows=${5:-}
    local started=$SECONDS window area cleared_area status program arguments
    local expected_status=0 input='' scaled='' note
    case_dir=$work/$name
    program=$glymmer
    arguments=$(printf %q "$font_name")
    mkdir -p "$case_dir/home"
    case $name in
    frame)
        program=$show_frame
        arguments="200 150 $(printf %q "$case_dir/frame.ppm")"
        frame=$case_dir/frame.ppm
        ;;
    chart* | text*)
        # The same operand as the PNG run's, so the chart's header is too.
        link_picture_fonts "$case_dir" "$source_dir" || pixel_fail "[$name] no font"
        arguments=$(printf '%q ' "${chart_arguments[@]}")
        frame=$work/chart.ppm
        if [[ $name == text* ]]; then
            arguments=$(printf '%q ' "${text_arguments[@]}")
            frame=$work/text.ppm
            expected_status=$text_status
            input='<text.txt'
        fi
        [[ $name == *-scaled ]] && scaled=yes
        ;;
    esac
    trap case_cleanup EXIT
    fail() { pixel_fail "[$name] $*"; }
    # The checker's verdict on the last screenshot says what was wrong.
    fail_check() { fail "$*: $(cat "$case_dir/check.txt" 2>/dev/null)"; }
    ln -sf "$font" "$case_dir/$font_name"
    # The emulators keep their settings, caches and sockets under these.
    export HOME=$case_dir/home XDG_CONFIG_HOME=$case_dir/home/config \
        XDG_CACHE_HOME=$case_dir/home/cache XDG_RUNTIME_DIR=$case_dir/home/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    start_xvfb "$case_dir" "${screen_size[@]}" || pixel_fail "[$name] Xvfb did not start"

    # The shell in the terminal notes the cell count and waits for the word
    # to go, as a person types the command into a terminal already up and
    # drawn (see terminal_drawn). It runs glymmer with no display (else it would open a window),
    # notes its status and whatever the run left for the shell to read (for a
    # moment, raw), and then waits on the terminal so that what the run left
    # there stays in sight.
    cat >"$case_dir/run.sh" <<EOF
cd $(printf %q "$case_dir") || exit
stty size >size.part && mv size.part size
until [ -e go ]; do sleep 0.1; done
sh -c 'echo \$\$ >pid; exec env -u DISPLAY -u WAYLAND_DISPLAY "\$0" "\$@" 2>stderr.txt' \
    $(printf %q "$program") $arguments $input
echo \$? >status.part && mv status.part status
stty -icanon -echo min 0 time 3 && head -c 256 >left.part && mv left.part left
stty sane
read -r line
EOF
    launch_terminal "$case_dir" "$columns" "$rows" "glymmer-e2e-$name" "sh $case_dir/run.sh"
    # An emulator may map a window of its own for a moment while it starts.
    poll 20 test -s "$case_dir/size" || fail "the shell in $emulator did not start"
    window=$(timeout 20 xdotool search --sync --onlyvisible \
        --classname "^glymmer-e2e-$name\$" 2>/dev/null | tail -n 1)
    [ -n "$window" ] || fail "no $emulator window appeared"
    read -r shown_rows shown_columns <"$case_dir/size"
    [ "$shown_columns" = "$columns" ] && [ "$shown_rows" = "$rows" ] ||
        fail "$emulator has ${shown_columns}x$shown_rows cells, not ${columns}x$rows"
    read_geometry || fail "the $emulator window went away"
    poll 20 terminal_drawn || fail "$emulator did not draw its window"
    : >"$case_dir/go"
    # Cells fill the window but for a few pixels the emulator may keep spare.
    cell_w=$((win_w / columns)) cell_h=$((win_h / rows))
    spare_w=$((win_w - columns * cell_w)) spare_h=$((win_h - rows * cell_h))
    echo "[$name] $emulator: ${columns}x$rows cells of ${cell_w}x$cell_h pixels"

    text_area_less_bottom
    if [ -n "$scaled" ]; then
        # Below the banner's line.
        poll 20 area_settled "${area%%+*}+$win_x+$((win_y + cell_h))" ||
            fail "no picture on ${columns}x$rows cells"
        echo "[$name] ${columns}x$rows cells: a picture is drawn"
    else
        poll 20 picture_shown "$area" || fail_check "${columns}x$rows cells"
        echo "[$name] ${columns}x$rows cells: $(cat "$case_dir/check.txt")"
    fi

    if [ -n "$resize_columns" ]; then
        xdotool windowsize "$window" $((resize_columns * cell_w + spare_w)) \
            $((resize_rows * cell_h + spare_h))
        poll 10 eval 'read_geometry; [ "$win_w" = $((resize_columns * cell_w + spare_w)) ]' ||
            fail "the window did not take its new size"
        text_area_less_bottom
        poll 20 picture_shown "$area" || fail_check "resized to ${resize_columns}x$resize_rows cells"
        echo "[$name] resized to ${resize_columns}x$resize_rows: $(cat "$case_dir/check.txt")"
        rows=$resize_rows
    fi

    [ -e "$case_dir/status" ] && fail "glymmer ended before the key"
    xdotool windowfocus --sync "$window"
    xdotool key space
    poll 10 test -s "$case_dir/status" || fail "a key did not end the run"
    status=$(cat "$case_dir/status")
    [ "$status" = "$expected_status" ] ||
        fail "status $status after a key, stderr: $(cat "$case_dir/stderr.txt")"
    note=$(grep 'frame was shown scaled down' "$case_dir/stderr.txt")
    if [ -n "$scaled" ]; then
        read -r frame_w frame_h < <(frame_size_of "$frame")
        [[ $note =~ ^glymmer:\ the\ ${frame_w}x${frame_h}\ frame\ was\ shown\ scaled\ down,\ .*\ a\ terminal\ of\ [0-9]+x[0-9]+\ cells\ shows\ it\ exactly$ ]] ||
            fail "no note of the scaled picture on standard error: $(cat "$case_dir/stderr.txt")"
        echo "[$name] ${note#glymmer: }"
    elif [ -n "$note" ]; then
        fail "an exact picture noted as scaled: $note"
    fi
    poll 5 test -e "$case_dir/left" || fail "the shell did not read on after the run"
    [ ! -s "$case_dir/left" ] ||
        fail "the run left bytes for the shell to read: $(od -An -c "$case_dir/left" | head -c 200)"
    # The banner stays on the main screen's first line and the cursor goes
    # under it; below that the run must leave nothing but the cursor.
    read_geometry
    text_area_less_bottom
    cleared_area="${area%%x*}x$((rows * cell_h - cell_h))+$win_x+$((win_y + cell_h))"
    poll 5 area_cleared "$cleared_area" || fail_check "after the key"
    echo "[$name] a key: status $status; $(cat "$case_dir/check.txt") ($((SECONDS - started)) s)"
}

# GLYMMER_KEEP_WORK=1 keeps the work directory, with each case's screenshot.
remove_work() {
    if [ -n "${GLYMMER_KEEP_WORK:-}" ]; then
        echo "kept $work"
    else
        rm -rf "$work"
    fi
}

# run_pixel_cases GLYMMER SOURCE_DIR: the checks, the headless frame, and
# the cases side by side: two window sizes, one of them resized, a frame of
# another size, the chart and the text, and the emulator's extra_pixel_cases.
run_pixel_cases() {
    glymmer=$(realpath "$1")
    source_dir=$2
    local tools tool started=$SECONDS pids=() failed=0 i
    tools=$(dirname "$glymmer")/tests
    dump_frame=$(realpath -m "${GLYMMER_DUMP_FRAME:-$tools/dump_frame}")
    check_picture=$(realpath -m "${GLYMMER_CHECK_SCREEN_PICTURE:-$tools/check_screen_picture}")
    show_frame=$(realpath -m "${GLYMMER_SHOW_FRAME:-$(dirname "$glymmer")/show_frame}")
    for tool in "$emulator" Xvfb xauth xdotool import convert identify; do
        command -v "$tool" >/dev/null || pixel_skip "$tool is not installed"
    done
    for tool in "$dump_frame" "$check_picture" "$show_frame"; do
        [ -x "$tool" ] || pixel_fail "the test tool $tool is not built"
    done
    font=$(first_font "$source_dir")
    [ -n "$font" ] || pixel_skip "no font to show"
    font_name=$(basename "$font")

    work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-$emulator-XXXXXX")
    trap remove_work EXIT
    # Both runs get the same argument, so the sheet's title is the same.
    ln -s "$font" "$work/$font_name"
    frame=$work/frame.ppm
    (cd "$work" && "$dump_frame" "$font_name" "$frame" </dev/null >/dev/null) ||
        pixel_fail "the headless run of $font_name gave no frame"
    link_picture_fonts "$work" "$source_dir" || pixel_skip "no font for the chart and the text"
    write_expected_frame "$work" chart 0 "${chart_arguments[@]}" || pixel_fail "no chart frame"
    write_expected_frame "$work" text "$text_status" "${text_arguments[@]}" ||
        pixel_fail "no text frame"

    unset WAYLAND_DISPLAY
    local cases=("wide 100 40 120 30" "small 60 24" "frame 100 40" "chart 100 40" "text 60 24"
        ${extra_pixel_cases[@]+"${extra_pixel_cases[@]}"})
    for i in "${!cases[@]}"; do
        # shellcheck disable=SC2086
        (pixel_case ${cases[$i]}) >"$work/case-$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!cases[@]}"; do
        wait "${pids[$i]}" || failed=1
        cat "$work/case-$i.log"
    done
    [ $failed = 0 ] || exit 1
    echo "all $emulator cases passed with $font_name in $((SECONDS - started)) s"
}
