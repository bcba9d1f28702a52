#!/usr/bin/env bash
# A sheet run keeps out of the pages of the code that only other commands run:
# the static program holds that code, its constants and its variables apart,
# at the end of their segments (.text.cold, .rodata.cold, .bss.cold,
# driver/cold_code.ld), and the large buffers it never writes after the small
# variables, and a headless run, stopped at its wait for the key, has none of
# their pages mapped. The kernel maps the pages around each page a run touches, in
# aligned windows of 64 KiB, so the pages of the window that a section shares
# with what comes before it may be mapped; any later page mapped means that
# the run entered a room listed as one it never enters, or that a function
# it calls was kept from a file of such a room.
#
#   bash cold_code.sh GLYMMER SOURCE_DIR
set -u

glymmer=$(realpath "$1")
source_dir=$(realpath "$2")

# shellcheck source=lib/outcome.sh
. "$(dirname "$0")/lib/outcome.sh"

for tool in readelf nm od dd mkfifo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if readelf -l "$glymmer" | grep -q INTERP; then
    echo "SKIP: the program is linked dynamically (a sanitizer or fuzzing build)"
    exit 77
fi
[ -r /proc/self/pagemap ] || skip "/proc/PID/pagemap cannot be read here"

# shellcheck source=lib/first_font.sh
. "$(dirname "$0")/lib/first_font.sh"
font=$(first_font "$source_dir")
[ -n "$font" ] || skip "no font to show"

# "START SIZE" of a section, in hexadecimal, from the program's headers.
section() {
    readelf -SW "$glymmer" | awk -v name="$1" '$2 == name { print $4, $6 } $3 == name { print $5, $7 }'
}
read -r text_start text_size < <(section .text.cold)
read -r rodata_start rodata_size < <(section .rodata.cold)
[ -n "${text_start:-}" ] || fail "the static program has no .text.cold: the layout was not applied"
[ -n "${rodata_start:-}" ] || fail "the static program has no .rodata.cold: the layout was not applied"

work=$(mktemp -d)
pid=
finish() {
    exec 7>&- 2>/dev/null
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
cd "$work" || exit 1
mkfifo key
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$glymmer" "$font" <key >out.txt 2>err.txt &
pid=$!
exec 7>key
# The headless screen says on standard error that the sheet is shown nowhere,
# then waits for the key: from then on the run has done all its work.
for _ in $(seq 500); do
    grep -q 'no display or terminal' err.txt && break
    kill -0 "$pid" 2>/dev/null || fail "the headless run ended before its key: $(cat out.txt err.txt)"
    sleep 0.01
done
grep -q 'no display or terminal' err.txt || fail "the headless run never reached its key"

# A position-independent program lies where its first mapping starts.
base=0
if readelf -h "$glymmer" | grep -q 'DYN'; then
    base=$((0x$(awk -v file="$glymmer" '$6 == file { split($1, range, "-"); print range[1]; exit }' \
        "/proc/$pid/maps")))
fi

window=$((64 * 1024))
page=4096
mapped=()
# Appends the mapped pages of a section, past the window it shares with what
# comes before it, to mapped. Variables are mapped a page at a time, not a
# window: for them the shared part is the page they start in (GRANULE).
check_section() {
    local start=$((base + 0x$1)) size=$((0x$2)) granule=${3:-$window}
    local end=$((start + size))
    local first=$(((start + granule - 1) / granule * granule))
    [ "$first" -lt "$end" ] || return 0
    local count=$(((end - first + page - 1) / page)) index=0 word
    while read -r word; do
        # Bit 63 of a pagemap entry: the page is present.
        if [ $((0x${word:0:1} & 8)) -ne 0 ]; then
            mapped+=("$(printf '0x%x' $((first + index * page - base)))")
        fi
        index=$((index + 1))
    done < <(dd if="/proc/$pid/pagemap" bs=8 skip=$((first / page)) count="$count" 2>/dev/null |
        od -An -v -tx8 -w8)
    [ "$index" -eq "$count" ] || fail "read $index of $count pagemap entries"
}
check_section "$text_start" "$text_size"
check_section "$rodata_start" "$rodata_size"
# The cold rooms' variables, and the large buffers that a headless run never
# writes: the window program's path and the C library's table of thread
# keys.
read -r bss_start bss_size < <(section .bss.cold)
[ -n "${bss_start:-}" ] || fail "the static program has no .bss.cold: the layout was not applied"
check_section "$bss_start" "$bss_size" "$page"
while read -r value size _; do
    check_section "$value" "$size" "$page"
done < <(nm -S "$glymmer" | awk '$4 ~ /window_program_path|^__pthread_keys$/ { print $1, $2 }')
exec 7>&-
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the headless run ended with status $status"

if [ "${#mapped[@]}" -gt 0 ]; then
    echo "pages mapped, with the symbol each starts in:"
    nm -n "$glymmer" >symbols.txt
    for address in "${mapped[@]}"; do
        symbol=
        while read -r value _ name; do
            [ $((0x$value)) -le $((address)) ] || break
            symbol=$name
        done < <(grep -E '^[0-9a-f]+ ' symbols.txt)
        echo "  $address $symbol"
    done
    fail "a headless run mapped ${#mapped[@]} page(s) of the code, constants and variables it never uses"
fi
echo "ok: a headless run maps no page of .text.cold ($((0x$text_size)) bytes) or .rodata.cold ($((0x$rodata_size)) bytes) past their first window, nor of .bss.cold ($((0x$bss_size)) bytes) or the buffers it never writes past their first page"
