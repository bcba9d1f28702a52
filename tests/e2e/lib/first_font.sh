# Sourced by the end-to-end scripts.
#
# first_font SOURCE_DIR: prints the absolute path of the font a script shows:
# the first real font beside the project, or the bundled sample where those
# are absent. Prints nothing when there is neither.
first_font() {
    local source_dir=$1 candidate
    for candidate in "$source_dir"/../shared/fonts/valid/*; do
        if [ -f "$candidate" ]; then
            realpath "$candidate"
            return
        fi
    done
    if [ -f "$source_dir/samples/sample.fnt" ]; then
        realpath "$source_dir/samples/sample.fnt"
    fi
}
