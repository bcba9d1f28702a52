#!/usr/bin/env bash
# The sheet in kitty, with the kitty graphics protocol, end to end: kitty runs
# on a private Xvfb on Mesa's software OpenGL, and screenshots of it must show
# the headless frame pixel for pixel at 4:3 at two window sizes and after a
# resize; a key ends the run with status 0, the picture gone and the cursor
# shown (see lib/pixel_terminal.sh).
#
#   bash kitty.sh GLYMMER SOURCE_DIR
#
# Exits 77 (skipped) when kitty or another tool is missing, unless CI is set.
set -u

emulator=kitty
# shellcheck source=lib/pixel_terminal.sh
. "$(dirname "$0")/lib/pixel_terminal.sh"

# No configuration file but these settings: a fixed font, no padding, the text
# area at the top left corner, a cursor that does not blink, and no sound or
# update check to reach for.
launch_terminal() {
    local dir=$1 columns=$2 rows=$3 name=$4 command=$5
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE --class "$name" \
        -o font_family='DejaVu Sans Mono' -o font_size=11 \
        -o initial_window_width="${columns}c" -o initial_window_height="${rows}c" \
        -o remember_window_size=no -o window_padding_width=0 \
        -o placement_strategy=top-left \
        -o background="$terminal_background" -o foreground='#ffffff' \
        -o color0="$terminal_black" \
        -o cursor="$terminal_cursor" -o cursor_blink_interval=0 \
        -o enable_audio_bell=no -o update_check_interval=0 \
        sh -c "$command" >"$dir/kitty.log" 2>&1 &
    terminal_pid=$!
}

run_pixel_cases "$@"
