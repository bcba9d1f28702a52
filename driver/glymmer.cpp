// The process entry: the banner, the usage and help texts, the messages of
// the font check, and the three phases of a run in their fixed order.
#include "driver/glymmer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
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

int show_font(char* path, const char* png_file, const char* screen);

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
    switch (command.action) {
    case action_sheet:
        break;
    case action_list:
        return report_unbuilt("--list");
    case action_extract:
        return report_unbuilt("--extract");
    case action_bdf:
        return report_unbuilt("--bdf");
    case action_from_bdf:
        return report_unbuilt("--from-bdf");
    }
    return show_font(command.operand, command.png_file, command.screen);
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

// The screen --screen names (the options allow only these three names), and
// what the user is told when it cannot show the sheet.
struct named_screen {
    const char* name;
    display_backend backend;
    const char* cannot_start;
};
constexpr named_screen named_screens[] = {
    {"window", display_window,
     "no window can be shown here: no display is named (DISPLAY, WAYLAND_DISPLAY or "
     "SDL_VIDEODRIVER), or SDL2 or the window program is missing"},
    {"terminal", display_terminal,
     "the sheet cannot be shown in the terminal: standard output is no terminal, or TERM is "
     "unset, empty or dumb"},
    {"headless", display_headless, "the sheet cannot be drawn in memory"},
};

const named_screen* find_named_screen(const char* name) {
    for (const named_screen& screen : named_screens) {
        if (name != nullptr && std::strcmp(screen.name, name) == 0) {
            return &screen;
        }
    }
    return nullptr;
}

// The three phases: the check, the conversion, the sheet.
int show_font(char* path, const char* png_file, const char* screen_name) {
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
    warn_of_glyphs_past_end(path);
    const named_screen* screen = find_named_screen(screen_name);
    if (png_file != nullptr) {
        choose_png_file(png_file);
        choose_display(display_png);
    } else if (screen != nullptr) {
        choose_display(screen->backend);
    }
    if (!show_font_sheet(path)) {
        std::fflush(stdout);
        std::fprintf(stderr, "glymmer: %s\n",
                     screen != nullptr ? screen->cannot_start : "the sheet could not be shown");
        return exit_failed;
    }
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

    std::printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");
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
