// The process entry: the banner, the usage and help texts, the messages of
// the font check, and the three phases of a run in their fixed order.
#include "driver/glymmer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "driver/bdf_commands.h"
#include "driver/extract_font.h"
#include "driver/game_export.h"
#include "driver/game_font.h"
#include "driver/list_fonts.h"
#include "driver/options.h"
#include "driver/process_edges.h"
#include "driver/report.h"
#include "output/output_file.h"
#include "png/png_writer.h"
#include "sheet/font_sheet.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"

#ifndef GLYMMER_VERSION
#error "the build names the version: GLYMMER_VERSION"
#endif

namespace {

// Where the banner and the check's messages go: standard output, unless an
// output of the run is written there, which then carries nothing else.
std::FILE* messages = stdout;

int show_font(const command_line& command);

void print_check_failure(sci_check_result result, const char* path, const sci_font& font) {
    switch (result) {
    case sci_font_missing:
        std::fprintf(messages, "input file '%s' not found\n", path);
        break;
    case sci_font_bad_marker:
        std::fprintf(messages, "Not a valid SCI font\n");
        break;
    case sci_font_bad_count: {
        std::fprintf(messages, "Wrong font type (only 128-char fonts supported)\n");
        // A font the sheet cannot show may still be one the other actions
        // take; the user should not think it unreadable.
        int count = font.char_count;
        if (count >= 1 && count <= sci_max_char_count) {
            std::fflush(messages);
            report_error(std::string(path) + " has " + std::to_string(count) +
                         " characters; --bdf, --extract and --list take fonts of 1 to 256");
        }
        break;
    }
    case sci_font_ok:
        break;
    }
}

void print_usage() {
    std::fprintf(messages, "\nUsage: GLYMMER font.xxx\n");
    std::fprintf(messages, "\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n");
}

void print_options() {
    std::fputs(option_help_text(), messages);
}

// A command line that cannot be carried out: what is wrong, and where to
// look, where scripts look for errors.
int report_bad_command_line(const std::string& problem) {
    std::fflush(messages);
    std::fprintf(stderr, "glymmer: %s\nTry 'glymmer --help' for more information.\n",
                 problem.c_str());
    return exit_no_argument;
}

int run_command(const command_line& command) {
    switch (command.action) {
    case action_sheet:
        break;
    case action_list:
        return list_fonts(command.action_value);
    case action_extract:
        return names_whole_game(command.operand)
                   ? extract_whole_game(command.action_value, command.operand)
                   : extract_font(command.action_value, command.operand);
    case action_bdf:
        return names_whole_game(command.operand)
                   ? export_whole_game_bdf(command.action_value, command.operand, command.encoding)
                   : run_export_bdf(command.operand, command.action_value, command.encoding);
    case action_from_bdf:
        return run_import_bdf(command.action_value, command.operand, command.encoding);
    }
    return show_font(command);
}

// A font whose glyphs point past its end still converts, the missing bytes
// read as 0; the user should know that what the sheet shows is not all there.
void warn_of_glyphs_past_end(const char* path, const sci_font& font) {
    int past_end = font.past_end;
    if (past_end > 0) {
        std::fprintf(stderr,
                     "glymmer: warning: %s: %d of the %d glyphs %s past the end of the file\n",
                     path, past_end, sci_glyph_count, past_end == 1 ? "reaches" : "reach");
    }
}

// Opens, reads and checks the font. A path that names no file may name a game's
// font (DIR/font.N), which from there runs as a file does. A font that is
// found nowhere gets the check's message and, for scripts, the system's
// reason on standard error; a damaged game gets its one message. The
// identity of a font file that passed is added to guarded, so that no output
// can write over it.
bool check_font(const char* path, sci_font* font, std::vector<guarded_file>& guarded) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    sci_check_result result = sci_font_missing;
    if (descriptor >= 0) {
        result = check_sci_font(read_sci_font_descriptor(descriptor, font), *font);
        if (result == sci_font_ok) {
            guard_file(descriptor, "the input font", guarded);
        }
        close(descriptor);
    } else {
        int error = errno;
        font_lookup game = look_up_game_font(path);
        if (game.status == font_lookup_failed) {
            report_error(game.problem);
            return false;
        }
        if (game.status != font_lookup_found) {
            print_check_failure(sci_font_missing, path, *font);
            std::fflush(messages);
            std::fprintf(stderr, "glymmer: %s: %s\n", path, std::strerror(error));
            return false;
        }
        result = check_sci_font(read_sci_font(game.bytes.data(), game.bytes.size(), font), *font);
        guard_game_files(game.game_files, guarded);
    }
    if (result != sci_font_ok) {
        print_check_failure(result, path, *font);
        return false;
    }
    return true;
}

// "GLYMMER: NAME" for the window, NAME the font file's own name as typed.
void set_window_title(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string title = std::string("GLYMMER: ") + (slash != nullptr ? slash + 1 : path);
    set_display_title(title.c_str());
}

// The sheet drawn into the frame alone and written out as a PNG picture,
// each pixel a scale x scale block.
int write_sheet_png(const font_image* font, char* path, const char* png_file, int scale,
                    const std::vector<guarded_file>& guarded) {
    draw_font_sheet(font, path, sheet_in_memory);
    std::vector<std::uint8_t> encoded = encode_png(drawn_frame(), scale);
    std::string failure = write_output({encoded}, png_file, png_output, guarded);
    if (!failure.empty()) {
        return report_error(failure);
    }
    return exit_ok;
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
int show_font(const command_line& command) {
    char* path = command.operand;
    const named_screen* screen = find_named_screen(command.screen);
    set_window_title(path);
    std::vector<guarded_file> guarded;
    sci_font font;
    if (!check_font(path, &font, guarded)) {
        return exit_failed;
    }
    // What standard output could not take ends the run before anything is
    // written.
    if (messages == stdout && !flush_standard_output()) {
        return exit_failed;
    }

    const char* wfn_file = command.wfn_file != nullptr ? command.wfn_file : wgt_font_file_name;
    wgt_write_result written = convert_sci_font(font, wfn_file, guarded);
    if (written.status != wgt_write_ok) {
        return report_error(written.message);
    }
    guard_file(written.font_file, "the converted font of this run", guarded);

    std::fflush(messages);
    warn_of_glyphs_past_end(path, font);
    // The sheet shows the font as the converted file holds it.
    std::vector<std::uint8_t> converted;
    bool loaded = load_font_descriptor(written.font_file, &converted);
    close(written.font_file);
    font_image sheet_font = view_font_image(converted);
    const font_image* shown = loaded ? &sheet_font : nullptr;
    if (command.png_file != nullptr) {
        return write_sheet_png(shown, path, command.png_file, command.png_scale, guarded);
    }
    if (screen != nullptr) {
        choose_display(screen->backend);
    }
    bool drawn = draw_font_sheet(shown, path, sheet_on_screen);
    if (!drawn || !show_drawn_sheet()) {
        return report_error(screen != nullptr ? screen->cannot_start
                                              : "the sheet could not be shown");
    }
    return exit_ok;
}

// True when an output of the run goes to standard output.
bool writes_standard_output(const command_line& command) {
    for (const char* file : {command.png_file, command.wfn_file}) {
        if (file != nullptr && std::strcmp(file, standard_output_name) == 0) {
            return true;
        }
    }
    return false;
}

int run(int argc, char** argv) {
    command_line command = read_command_line(argc, argv);
    messages = writes_standard_output(command) ? stderr : stdout;
    if (command.kind == command_version) {
        std::printf("glymmer %s\n", GLYMMER_VERSION);
        return exit_ok;
    }

    // A listing is read by scripts: its first line is its header.
    if (command.kind != command_run || command.action != action_list) {
        std::fprintf(messages, "GLYMMER: Display a SCI font, by the GLYMMER authors\n");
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

} // namespace

int run_glymmer(int argc, char** argv) {
    int status = run(argc, argv);
    // A run whose output did not arrive whole has failed, whatever it did.
    if (!flush_standard_output()) {
        return exit_failed;
    }
    return status;
}
