#!/usr/bin/env bash
# glymmer in a pipe: with standard output a file and no display it shows the
# sheet headless, and a byte of redirected input, or its end, ends the wait.
# The output file holds the banner and nothing else.
#
# Usage: bash piped.sh GLYMMER SOURCE_DIR. Exit 77 (skipped) without a font.
set -u

glymmer=$1
source_dir=$2

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || { echo "SKIP: no font to show"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-piped-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'GLYMMER: Display a SCI font, by the GLYMMER authors\n' >"$work/banner.txt"

failures=0
run_case() {
    local case_name=$1 input=$2
    rm -f "$work/temp.wfn" "$work/out.txt"
    # A run that waited for a key nobody presses would hang the test; the
    # limit only turns that into a failure.
    local status
    if [ "$input" = pipe ]; then
        printf x | (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$glymmer" "$font" \
            >"$work/out.txt")
        status=$?
    else
        (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$glymmer" "$font" \
            </dev/null >"$work/out.txt")
        status=$?
    fi
    if [ $status -ne 0 ]; then
        echo "FAIL [$case_name]: status $status"
        failures=$((failures + 1))
    fi
    if ! cmp -s "$work/out.txt" "$work/banner.txt"; then
        echo "FAIL [$case_name]: the output is not the banner alone:"
        head -c 400 "$work/out.txt"
        failures=$((failures + 1))
    fi
    if [ ! -s "$work/temp.wfn" ]; then
        echo "FAIL [$case_name]: no temp.wfn"
        failures=$((failures + 1))
    fi
}

run_case "input at its end" null
run_case "one byte from a pipe" pipe

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "piped runs passed with $(basename "$font")"
