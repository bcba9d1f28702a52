#!/usr/bin/env bash
# A run that never opens a window must not pay for SDL or for the dynamic
# loader: the program is static, neither it nor the window program links SDL,
# and a headless run opens no shared library and starts no window program.
#
#   bash no_sdl.sh GLYMMER SOURCE_DIR
set -u
sanitized=

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")
window_program=$(dirname "$glymmer")/glymmer-window

fail() {
    echo "FAIL: $*"
    exit 1
}

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || { echo "SKIP: no font to show"; exit 77; }
font=$(realpath "$font")

# A sanitizer build cannot be static; it is linked as the window program is.
if readelf -l "$glymmer" | grep -q INTERP; then
    sanitized=$(readelf -d "$glymmer" | grep -E 'NEEDED.*lib(a|ub)san')
    [ -n "$sanitized" ] || fail "the program is linked dynamically"
    echo "ok: a sanitizer build, linked dynamically"
else
    echo "ok: the program is static"
fi
[ -x "$window_program" ] || fail "no window program beside the program"
linked=$(readelf -d "$glymmer" "$window_program" | grep NEEDED | grep -i -E 'sdl|libX11|wayland')
[ -z "$linked" ] || fail "a program links display libraries: $linked"
echo "ok: neither program links SDL"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# LeakSanitizer cannot run under ptrace; the rest of the suite checks leaks.
leak_check=()
[ -n "$sanitized" ] && leak_check=("ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0")
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${leak_check[@]}" \
    strace -f -o calls.txt -e trace=openat,execve,rename,renameat,renameat2 "$glymmer" "$font" </dev/null >out.txt 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the headless run ended with status $status"
[ -f temp.wfn ] || fail "the headless run wrote no temp.wfn"
# The converted font is written under a temporary name and renamed to
# temp.wfn; seeing that shows strace watched the whole run.
grep -q -E '^[0-9]+ +rename[a-z0-9]*\(.*"temp\.wfn"' calls.txt || fail "strace saw no renaming to temp.wfn"
opened=$(grep -E 'openat\(.*\.so' calls.txt | grep -v ENOENT | head -n 3)
loaded=$(echo "$opened" | grep -i -E 'sdl|libX11|wayland')
[ -z "$loaded" ] || fail "the headless run loaded display libraries: $loaded"
[ -n "$sanitized" ] || [ -z "$opened" ] || fail "the headless run opened shared libraries: $opened"
started=$(grep -c 'execve(' calls.txt)
[ "$started" -eq 1 ] || fail "the headless run started $((started - 1)) other program(s)"
echo "ok: a headless run loads no shared library and starts no window program"
