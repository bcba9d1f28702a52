#!/usr/bin/env bash
# The line on standard error of a run whose sheet is shown nowhere: given when
# there is no display and standard output is no terminal, or a terminal that
# TERM leaves unnamed or calls dumb; not given when the terminal shows the
# sheet, nor with --png. script(1) makes standard output a terminal.
#
#   bash notice.sh GLYMMER SOURCE_DIR
set -u

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")

fail() {
    echo "FAIL: $*"
    exit 1
}

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || { echo "SKIP: no font to show"; exit 77; }
font=$(realpath "$font")
command -v script >/dev/null || { echo "SKIP: no script(1)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-notice-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
notice='glymmer: no display or terminal to show the sheet on; --png FILE FONT saves it as a picture'

# name | where standard output goes | TERM (- for unset) | arguments | notice expected
cases=(
    "a file|file|xterm|FONT|yes"
    "a terminal with TERM dumb|tty|dumb|FONT|yes"
    "a terminal with TERM empty|tty||FONT|yes"
    "a terminal with TERM unset|tty|-|FONT|yes"
    "a terminal that shows it|tty|xterm|FONT|no"
    "a file with --png|file|xterm|--png sheet.png FONT|no"
    "a dumb terminal with --png|tty|dumb|--png sheet.png FONT|no"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name output term arguments expected <<<"$entry"
    arguments=${arguments/FONT/$font}
    term_setting=(TERM="$term")
    [ "$term" = - ] && term_setting=(-u TERM)
    command="exec '$glymmer' $arguments </dev/null 2>'$work/err.txt'"
    rm -f err.txt
    if [ "$output" = tty ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${term_setting[@]}" \
            GLYMMER_GRAPHICS=braille timeout 60 script -qec "$command" /dev/null >"$work/out.txt"
    else
        env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${term_setting[@]}" \
            timeout 60 sh -c "$command" >"$work/out.txt"
    fi
    status=$?
    [ "$status" -eq 0 ] || fail "$name: status $status"
    if [ "$expected" = yes ]; then
        [ "$(cat err.txt)" = "$notice" ] || fail "$name: no notice, stderr: $(cat err.txt)"
    else
        [ -s err.txt ] && fail "$name: stderr is not empty: $(cat err.txt)"
    fi
    echo "ok: $name"
done
exit 0
