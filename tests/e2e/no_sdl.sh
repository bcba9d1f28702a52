#!/usr/bin/env bash
# A run that never opens a window must not pay for SDL: the program does not
# link it, and a headless run does not load it or the display libraries it
# would pull in.
#
#   bash no_sdl.sh GLYMMER SOURCE_DIR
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

linked=$(ldd "$glymmer" | grep -i -E 'sdl|libX11|wayland')
[ -z "$linked" ] || fail "the program links display libraries: $linked"
echo "ok: the program links no SDL"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LD_DEBUG=libs \
    "$glymmer" "$font" </dev/null >out.txt 2>libs.txt
status=$?
[ "$status" -eq 0 ] || fail "the headless run ended with status $status"
[ -f temp.wfn ] || fail "the headless run wrote no temp.wfn"
grep -q 'calling init:.*libc\.so' libs.txt || fail "LD_DEBUG reported no libraries at all"
loaded=$(grep -i -E 'file=.*(sdl|libX11|wayland)' libs.txt | head -n 3)
[ -z "$loaded" ] || fail "the headless run loaded display libraries: $loaded"
echo "ok: a headless run loads no SDL"
