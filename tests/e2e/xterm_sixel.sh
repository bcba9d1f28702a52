#!/usr/bin/env bash
# The sheet in xterm as a VT340, with sixel, end to end: xterm runs on a
# private Xvfb, and screenshots of it must show the headless frame pixel for
# pixel at 4:3 at two window sizes, after a resize that makes the
# window smaller and after one that makes it larger; a key ends the run with
# status 0, the picture gone and the cursor shown (see lib/pixel_terminal.sh).
#
#   bash xterm_sixel.sh GLYMMER SOURCE_DIR
#
# Exits 77 (skipped) when xterm or another tool is missing, unless CI is set.
set -u

emulator=xterm
# shellcheck source=lib/pixel_terminal.sh
. "$(dirname "$0")/lib/pixel_terminal.sh"

# A VT340 with room for a sixel image as large as the screen and a register
# for each VGA colour; a fixed font, no border or scroll bar, so the text area
# starts at the window's corner.
launch_terminal() {
    local dir=$1 columns=$2 rows=$3 name=$4 command=$5
    xterm -ti vt340 -name "$name" -fa 'DejaVu Sans Mono' -fs 11 \
        -geometry "${columns}x$rows+0+0" -b 0 -bw 0 +sb \
        -bg "$terminal_background" -fg '#ffffff' -cr "$terminal_cursor" \
        -xrm "XTerm*color0: $terminal_black" \
        -xrm "XTerm*maxGraphicSize: ${screen_size[0]}x${screen_size[1]}" \
        -xrm 'XTerm*numColorRegisters: 256' \
        -e sh -c "$command" >"$dir/xterm.log" 2>&1 &
    terminal_pid=$!
}

# xterm holds the largest sixel image to its window, so a window made larger
# must be asked again before the larger picture fits. The chart on a
# terminal too small for it is scaled, and the run says so.
extra_pixel_cases=("grow 60 24 100 40" "chart-scaled 60 12")

run_pixel_cases "$@"
