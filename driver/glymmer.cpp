// The process entry: the banner, the usage text, the messages of the font
// check, and the three phases of a run in their fixed order.
#include "driver/glymmer.h"

#include <cstdio>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "sheet/font_sheet.h"

namespace {

// Exit statuses of the program's own paths.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_no_argument = 2;

void print_check_failure(sci_check_result result, const char* path) {
    switch (result) {
    case sci_font_missing:
        std::printf("input file '%s' not found\n", path);
        break;
    case sci_font_bad_marker:
        std::printf("Not a valid SCI font\n");
        break;
    case sci_font_bad_count:
        std::printf("Wrong font type (only 128-char fonts supported)\n");
        break;
    case sci_font_ok:
        break;
    }
}

} // namespace

int run_glymmer(int argc, char** argv) {
    std::printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");

    // Only the second character is tested, so "/?", "-?" and "a?" all ask for
    // the usage text while a lone "?" is a file name.
    bool no_argument = argc < 2;
    if (no_argument || (argv[1][0] != '\0' && argv[1][1] == '?')) {
        std::printf("\nUsage: GLYMMER font.xxx\n");
        std::printf("\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n");
        return no_argument ? exit_no_argument : exit_ok;
    }

    char* path = argv[1];
    sci_check_result result = check_sci_font(path);
    if (result != sci_font_ok) {
        print_check_failure(result, path);
        return exit_failed;
    }

    wgt_write_result written = convert_sci_font();
    if (written.status != wgt_write_ok) {
        // Standard output carries only the program's own messages; a
        // conversion failure goes where scripts look for errors.
        std::fflush(stdout);
        std::fprintf(stderr, "glymmer: %s\n", written.message.c_str());
        return exit_failed;
    }

    std::fflush(stdout);
    show_font_sheet(path);
    return exit_ok;
}
