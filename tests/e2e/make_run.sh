#!/usr/bin/env bash
# `make run` in a tree of its own configured as if GoogleTest were not
# installed: it configures, builds the program and nothing else, and runs it
# on FONT given relative to the source tree, absolute, or not at all (the
# sample). temp.wfn lands in the build tree.
#
#   bash make_run.sh GLYMMER SOURCE_DIR
set -u

source_dir=$(realpath "$2")

fail() {
    echo "FAIL: $*"
    exit 1
}

sample=$source_dir/samples/sample.fnt
[ -f "$sample" ] || { echo "SKIP: no samples/sample.fnt"; exit 77; }
command -v make >/dev/null || { echo "SKIP: no make"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glymmer-make-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
build=$work/build
cp "$sample" "$work/elsewhere.fnt"

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    >"$work/configure.txt" 2>&1 || { cat "$work/configure.txt"; fail "no configure without GoogleTest"; }

banner='GLYMMER: Display a SCI font, by the GLYMMER authors'
# FONT as given; empty for none. A path that reached the program wrong would
# end the run with "not found" and status 1.
fonts=("" samples/sample.fnt ./samples/../samples/sample.fnt "$work/elsewhere.fnt")
for font in "${fonts[@]}"; do
    rm -f "$build/temp.wfn"
    font_setting=()
    [ -n "$font" ] && font_setting=("FONT=$font")
    # From another directory, so that a relative FONT can only be found from
    # the top of the source tree.
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=dumb \
        make -s -C "$source_dir" run BUILD="$build" JOBS=2 "${font_setting[@]}" \
        </dev/null >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "FONT='$font': status $status: $(tail -n 5 "$work/err.txt")"
    grep -qxF "$banner" "$work/out.txt" || fail "FONT='$font': no banner: $(cat "$work/out.txt")"
    grep -q "not found" "$work/out.txt" && fail "FONT='$font': $(cat "$work/out.txt")"
    [ -s "$build/temp.wfn" ] || fail "FONT='$font': no temp.wfn in the build tree"
    echo "ok: make run FONT='$font'"
done

# Only the program was built: neither the sample maker nor the test helpers.
[ -e "$build/make_sample_font" ] && fail "make run built make_sample_font as well"
built_tests=$(find "$build/tests" -type f -executable 2>/dev/null | head -n 3)
[ -z "$built_tests" ] || fail "make run built test programs as well: $built_tests"
[ -e "$build/glymmer_dynamic" ] && fail "make run built glymmer_dynamic as well"
# The program shows a window through the window program beside it.
[ -x "$build/glymmer-window" ] || fail "make run did not build the window program"
echo "ok: make run builds the program alone"
exit 0
