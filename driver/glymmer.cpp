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
#include "driver/font_messages.h"
#include "driver/frame_output.h"
#include "driver/game_export.h"
#include "driver/game_font.h"
#include "driver/list_fonts.h"
#include "driver/options.h"
#include "driver/picture_commands.h"
#include "driver/process_edges.h"
#include "driver/report.h"
#include "output/output_file.h"
#include "sheet/font_sheet.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"

#ifndef GLYMMER_VERSION
#error "the build names the version: GLYMMER_VERSION"
#endif

namespace {

int show_font(const command_line& command);

// The DOS program's message for a font the check refused, on the messages'
// stream, and beside it the line on standard error that every action gives
// for the same condition.
void print_check_failure(sci_check_result result, const char* path, const sci_font& font) {
    switch (result) {
    case sci_font_missing:
        print_message(std::string("input file '") + path + "' not found");
        break;
    case sci_font_bad_marker:
        print_message("Not a valid SCI font");
        report_error(describe_not_sci_font(path));
        break;
    case sci_font_bad_count: {
        print_message("Wrong font type (only 128-char fonts supported)");
        // A font the sheet cannot show may still be one the other actions
        // take; the user should not think it unreadable.
        int count = font.char_count;
        if (count >= 1 && count <= sci_max_char_count) {
            report_error(std::string(path) + " has " + std::to_string(count) +
                         " characters; --chart shows fonts of 1 to 256, and --text, --bdf, "
                         "--extract and --list take them");
        } else {
            report_error(describe_refused_count(path, count));
        }
        break;
    }
    case sci_font_ok:
        break;
    }
}

// The DOS program's usage, then where its fonts come from today.
void print_usage() {
    std::fputs("\nUsage: GLYMMER font.xxx\n"
               "\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n"
               "That is an SCI font resource in a file of its own, as an SCI resource\n"
               "extraction tool or glymmer --extract saves it; GAME/font.N reads font N\n"
               "straight from the game in the folder GAME (glymmer --list GAME lists them).\n",
               message_stream());
}

void print_options() {
    std::fputs(option_help_text(), message_stream());
}

// A command line that cannot be carried out: what is wrong, and where to
// look, where scripts look for errors.
int report_bad_command_line(const std::string& problem) {
    report_error(problem);
    std::fputs("Try 'glymmer --help' for more information.\n", stderr);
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
        report_error(std::string("warning: ") + path + ": " + std::to_string(past_end) +
                     " of the " + std::to_string(sci_glyph_count) + " glyphs " +
                     (past_end == 1 ? "reaches" : "reach") + " past the end of the file");
    }
}

// Opens, reads and checks the font. A path that names no file may name a game's
// font (DIR/font.N), which from there runs as a file does. A font that is
// found nowhere gets the check's message and, for scripts, the system's
// reason on standard error; a damaged game gets its one message. A font file
// that passed stays open in *input, its identity added to guarded, so that
// no output can write over it while the run writes any.
bool check_font(const char* path, sci_font* font, int* input, std::vector<guarded_file>& guarded) {
    *input = -1;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    sci_check_result result = sci_font_missing;
    if (descriptor >= 0 && is_open_folder(descriptor)) {
        close(descriptor);
        print_message("Not a valid SCI font");
        report_error(describe_folder_font(path));
        return false;
    }
    if (descriptor >= 0) {
        result = check_sci_font(read_sci_font_descriptor(descriptor, font), *font);
        if (result == sci_font_ok) {
            guard_file(descriptor, "the input font", guarded);
            *input = descriptor;
        } else {
            close(descriptor);
        }
    } else {
        int error = errno;
        font_lookup game = look_up_game_font(path);
        if (game.status == font_lookup_failed) {
            report_error(game.problem);
            return false;
        }
        if (game.status != font_lookup_found) {
            print_check_failure(sci_font_missing, path, *font);
            report_error(describe_unopened_font(path, error));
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
    return write_frame_png(drawn_frame(), png_file, scale, guarded);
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

// The conversion and the sheet, once the font passed the check. The
// converted font stays open until every output of the run is written: its
// identity guards them, and a file closed could give its inode to another
// run's new file, which would then be refused for it.
int convert_and_show(const command_line& command, const sci_font& font, const named_screen* screen,
                     std::vector<guarded_file>& guarded) {
    char* path = command.operand;
    const char* wfn_file = command.wfn_file != nullptr ? command.wfn_file : wgt_font_file_name;
    wgt_write_result written = convert_sci_font(font, wfn_file, guarded);
    if (written.status != wgt_write_ok) {
        // Where the current folder cannot be written (read-only, another
        // user's), the option made for that is the way out.
        if (written.status == wgt_write_failed && command.wfn_file == nullptr &&
            access(".", W_OK) != 0) {
            written.message += "; --wfn FILE writes the converted font elsewhere";
        }
        return report_error(written.message);
    }
    guard_file(written.font_file, "the converted font of this run", guarded);

    warn_of_glyphs_past_end(path, font);
    // The sheet shows the font as the converted file holds it.
    std::vector<std::uint8_t> converted;
    bool loaded = load_font_descriptor(written.font_file, &converted);
    font_image sheet_font = view_font_image(converted);
    const font_image* shown = loaded ? &sheet_font : nullptr;
    int status = exit_ok;
    if (command.png_file != nullptr) {
        status = write_sheet_png(shown, path, command.png_file, command.png_scale, guarded);
    } else {
        if (screen != nullptr) {
            choose_display(screen->backend);
        }
        bool drawn = draw_font_sheet(shown, path, sheet_on_screen);
        if (!drawn || !show_drawn_sheet()) {
            status = report_error(screen != nullptr ? screen->cannot_start
                                                    : "the sheet could not be shown");
        }
    }
    close(written.font_file);
    return status;
}

// The three phases: the check, the conversion, the sheet.
int show_font(const command_line& command) {
    char* path = command.operand;
    const named_screen* screen = find_named_screen(command.screen);
    set_window_title(path);
    if (command.picture != picture_sheet) {
        return show_picture(command, screen != nullptr
                                         ? picture_screen{screen->backend, screen->cannot_start}
                                         : picture_screen{display_auto, ""});
    }
    std::vector<guarded_file> guarded;
    sci_font font;
    int input = -1;
    if (!check_font(path, &font, &input, guarded)) {
        return exit_failed;
    }
    // What standard output could not take ends the run before anything is
    // written.
    int status = exit_failed;
    if (message_stream() != stdout || flush_standard_output()) {
        status = convert_and_show(command, font, screen, guarded);
    }
    if (input >= 0) {
        close(input);
    }
    return status;
}

bool is_standard_output(const char* file) {
    return file != nullptr && std::strcmp(file, standard_output_name) == 0;
}

// What the run writes to standard output, for a message: null when nothing.
// A BDF font is text; every other output is binary.
struct standard_output_use {
    const char* what;
    bool binary;
};

standard_output_use find_standard_output_use(const command_line& command) {
    if (command.kind != command_run) {
        return {nullptr, false};
    }
    switch (command.action) {
    case action_sheet:
        if (is_standard_output(command.png_file)) {
            return {"the PNG picture", true};
        }
        if (is_standard_output(command.wfn_file)) {
            return {"the converted font", true};
        }
        break;
    case action_extract:
        if (is_standard_output(command.action_value)) {
            return {"the SCI font", true};
        }
        break;
    case action_bdf:
        if (is_standard_output(command.action_value)) {
            return {"the BDF font", false};
        }
        break;
    case action_from_bdf:
        if (is_standard_output(command.operand)) {
            return {"the SCI font", true};
        }
        break;
    case action_list:
        break;
    }
    return {nullptr, false};
}

// Binary data is not sent to a terminal, where it would only scramble the
// screen; as gzip does, the run says so and writes nothing.
bool refuse_binary_on_terminal(const standard_output_use& use) {
    if (use.what == nullptr || !use.binary || isatty(STDOUT_FILENO) != 1) {
        return false;
    }
    report_error(std::string(use.what) +
                 " is not written to a terminal: redirect standard output to a file or a "
                 "pipe, or name a file instead of '-'");
    return true;
}

int run(int argc, char** argv) {
    command_line command = read_command_line(argc, argv);
    standard_output_use output_use = find_standard_output_use(command);
    if (output_use.what != nullptr) {
        send_messages_to_standard_error();
    }
    if (command.kind == command_version) {
        std::printf("glymmer %s\n", GLYMMER_VERSION);
        return exit_ok;
    }

    // A listing is read by scripts: its first line is its header.
    if (command.kind != command_run || command.action != action_list) {
        print_message("GLYMMER: Display a SCI font, by the GLYMMER authors");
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
    if (refuse_binary_on_terminal(output_use)) {
        return exit_failed;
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
