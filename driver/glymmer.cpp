// The process entry: the banner, the usage and help texts, the messages of
// the font check, and the three phases of a run in their fixed order.
#include "driver/glymmer.h"

#include <cstdio>
#include <string>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "driver/extract_font.h"
#include "driver/game_font.h"
#include "driver/list_fonts.h"
#include "driver/options.h"
#include "sheet/font_sheet.h"
#include "textgfx/display.h"

#ifndef GLYMMER_VERSION
#error "the build names the version: GLYMMER_VERSION"
#endif

namespace {

// Exit statuses of the program's own paths.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_no_argument = 2;

int show_font(char* path, const char* png_file);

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

void print_usage() {
    std::printf("\nUsage: GLYMMER font.xxx\n");
    std::printf("\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n");
}

void print_options() {
    std::fputs(option_help_text(), stdout);
}

// A command line that cannot be carried out: what is wrong, and where to
// look, where scripts look for errors.
int report_bad_command_line(const std::string& problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "glymmer: %s\nTry 'glymmer --help' for more information.\n",
                 problem.c_str());
    return exit_no_argument;
}

// An action whose code is not in this build.
int report_unbuilt(const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "glymmer: %s is not available yet\n", what);
    return exit_failed;
}

int run_command(const command_line& command) {
    if (command.wfn_file != nullptr) {
        return report_unbuilt("--wfn");
    }
    if (command.screen != nullptr) {
        return report_unbuilt("--screen");
    }
    switch (command.action) {
    case action_sheet:
        break;
    case action_list:
        return list_fonts(command.action_value);
    case action_extract:
        return extract_font(command.action_value, command.operand);
    case action_bdf:
        return report_unbuilt("--bdf");
    case action_from_bdf:
        return report_unbuilt("--from-bdf");
    }
    return show_font(command.operand, command.png_file);
}

// A font whose glyphs point past its end still converts, the missing bytes
// read as 0; the user should know that what the sheet shows is not all there.
void warn_of_glyphs_past_end(const char* path) {
    int past_end = count_glyphs_past_end();
    if (past_end > 0) {
        std::fprintf(stderr,
                     "glymmer: warning: %s: %d of the %d glyphs %s past the end of the file\n",
                     path, past_end, sci_glyph_count, past_end == 1 ? "reaches" : "reach");
    }
}

// The check of the file the path names, or where it names none, of the
// game's font it may name; from there a game's font runs as a file does.
// Returns false when the game is damaged, its one message printed.
bool check_font(const char* path, sci_check_result* result) {
    *result = check_sci_font(path);
    if (*result != sci_font_missing) {
        return true;
    }
    font_lookup game = look_up_game_font(path);
    if (game.status == font_lookup_failed) {
        std::fflush(stdout);
        std::fprintf(stderr, "glymmer: %s\n", game.problem.c_str());
        return false;
    }
    if (game.status == font_lookup_found) {
        *result = check_sci_bytes(game.bytes.data(), game.bytes.size());
    }
    return true;
}

// The three phases: the check, the conversion, the sheet.
int show_font(char* path, const char* png_file) {
    sci_check_result result = sci_font_missing;
    if (!check_font(path, &result)) {
        return exit_failed;
    }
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
    warn_of_glyphs_past_end(path);
    if (png_file != nullptr) {
        choose_png_file(png_file);
        choose_display(display_png);
    }
    show_font_sheet(path);
    const char* failure = display_failure();
    if (failure[0] != '\0') {
        std::fprintf(stderr, "glymmer: %s\n", failure);
        return exit_failed;
    }
    return exit_ok;
}

} // namespace

int run_glymmer(int argc, char** argv) {
    command_line command = read_command_line(argc, argv);
    if (command.kind == command_version) {
        std::printf("glymmer %s\n", GLYMMER_VERSION);
        return exit_ok;
    }

    // A listing is read by scripts: its first line is its header.
    if (command.kind != command_run || command.action != action_list) {
        std::printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");
    }
    switch (command.kind) {
    case command_usage_missing:
        print_usage();
        return exit_no_argument;
    case command_usage:
        print_usage();
        return exit_ok;
    case command_help:
        print_usage();
        print_options();
        return exit_ok;
    case command_bad:
        return report_bad_command_line(command.problem);
    case command_version:
    case command_run:
        break;
    }
    return run_command(command);
}
