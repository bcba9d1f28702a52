# shellcheck shell=bash
# Sourced by the end-to-end scripts of the screens: the chart and the text
# proof that every screen must show exactly as its frame, and that frame.
#
# link_picture_fonts DIR SOURCE_DIR: links the fonts the runs show into DIR
# and sets, for runs started in DIR:
#   chart_arguments  the arguments of the chart: font 605 of the game
#                    kq4-tbor, of 256 characters, read as GAME/font.605,
#                    where ../shared holds the game; else the bundled
#                    samples/sample.fnt, of 128
#   text_arguments   the arguments of the text proof, in the same font,
#                    wrapped as a message box; the text comes from
#                    standard input (--text-file -), from the file
#                    DIR/text.txt, which this writes
#   text_status      the status the text run ends with: 1, as the text holds
#                    a character that the code page lacks (drawn as a marked
#                    box, named on standard error)
#   picture_font     the font's operand, for the messages and the window
#                    title ("GLYMMER: " and its own name)
# Returns 1 when there is no font at all.
#
# write_expected_frame DIR NAME STATUS ARGUMENTS...: the frame of the run with
# these arguments (glymmer is $glymmer), started in DIR with DIR/text.txt on
# standard input and ending with STATUS, as DIR/NAME.ppm. It is the PNG of the same command at scale 1, which is the
# frame pixel for pixel in the VGA colours, decoded by ImageMagick. Returns 1,
# with what went wrong on standard output, when there is no frame.
#
# frame_size_of PPM: prints the image's width and height.

link_picture_fonts() {
    local dir=$1 source_dir=$2 game=$2/../shared/games/kq4-tbor
    if [ -f "$game/resource.map" ]; then
        ln -sfn "$(realpath "$game")" "$dir/kq4-tbor"
        picture_font=kq4-tbor/font.605
        # The font's own layout is that of Windows' code page 1252: the
        # letters of the Latin alphabets at their codes, the euro at 0x80.
        text_arguments=(--encoding CP1252)
        printf 'Grüße aus Köln: 5 € für Äpfel.\nÇa va? Él está aquí \xe2\x98\x83\n' \
            >"$dir/text.txt"
    elif [ -f "$source_dir/samples/sample.fnt" ]; then
        ln -sf "$(realpath "$source_dir/samples/sample.fnt")" "$dir/sample.fnt"
        picture_font=sample.fnt
        text_arguments=()
        printf 'The quick brown fox jumps over the lazy dog.\n{[(0123456789)]} \xe2\x98\x83\n' \
            >"$dir/text.txt"
    else
        return 1
    fi
    chart_arguments=(--chart "$picture_font")
    text_arguments+=(--width 120 --text-file - "$picture_font")
    text_status=1
}

write_expected_frame() {
    local dir=$1 name=$2 expected_status=$3 status=0
    shift 3
    (cd "$dir" && exec "$glymmer" --png - "$@" <text.txt >"$name.png" 2>"$name.png.txt") ||
        status=$?
    if [ "$status" != "$expected_status" ]; then
        echo "the PNG run of $name ended with status $status: $(cat "$dir/$name.png.txt")"
        return 1
    fi
    convert "$dir/$name.png" -depth 8 "ppm:$dir/$name.ppm" || {
        echo "the PNG of $name could not be decoded"
        return 1
    }
}

frame_size_of() {
    identify -format '%w %h\n' "$1"
}
