// The command line: options before or after the one operand, in the habits of
// GNU tools, and the operand itself.
#pragma once

#include <string>

enum command_kind {
    command_usage_missing, // no operand where one is needed: the usage text, status 2
    command_usage,         // a "?" as the second character: the usage text
    command_help,          // -h, --help
    command_version,       // --version
    command_run,           // an action to carry out
    command_bad,           // an option that is no option, or options that clash: status 2
};

// What a run does with its operand. The sheet is the default; each other
// action writes a file or a listing instead of it.
enum run_action {
    action_sheet,    // FONT converted and shown (or written with --png)
    action_list,     // --list DIR: the game's fonts, one line each
    action_extract,  // --extract FILE FONT: the font as an extraction tool saves it
    action_bdf,      // --bdf FILE FONT: the font as a BDF font
    action_from_bdf, // --from-bdf BDF FILE: a BDF font as an SCI font file
};

// What a run that shows a font shows: the sheet, or in its place the chart
// (--chart) or a text set in the font (--text, --text-file).
enum picture_kind {
    picture_sheet,
    picture_chart,
    picture_text,
};

// The widest message box --width takes, in pixels.
inline constexpr int max_text_width = 16384;

struct command_line {
    command_kind kind = command_usage_missing;
    run_action action = action_sheet;
    // The operand as typed: the font's path, or for --from-bdf the SCI font
    // file to write. Null for --list, which takes its folder as its value.
    char* operand = nullptr;
    // The first operand after it, which only the sheet ignores.
    const char* extra_operand = nullptr;
    // The value of the action's option: --list's folder, --extract's and
    // --bdf's file, --from-bdf's BDF font. Null for the sheet.
    const char* action_value = nullptr;
    const char* png_file = nullptr; // --png: the sheet goes to this file
    const char* wfn_file = nullptr; // --wfn: the converted font goes here instead of temp.wfn
    const char* screen = nullptr;   // --screen: window, terminal or headless
    const char* scale = nullptr;    // --scale as typed
    int png_scale = 1;              // --scale: each pixel of the PNG an N x N block
    picture_kind picture = picture_sheet;
    const char* text = nullptr;      // --text: the text itself, UTF-8
    const char* text_file = nullptr; // --text-file: its file, "-" for standard input
    const char* width = nullptr;     // --width as typed
    int text_width = 0;              // --width in pixels, 1 to max_text_width; 0 for none
    // --encoding: the code page of the text or of a BDF's characters; null
    // for CP437 in a text, for codes as they are in a BDF.
    const char* encoding = nullptr;
    std::string problem; // for command_bad: what is wrong, for the user
};

// Reads the whole command line. The sheet's run takes the first operand and
// ignores later ones, as it always did; an action refuses any beyond its
// own.
command_line read_command_line(int argc, char** argv);

// The lines of --help that list the options, each ending in a newline.
const char* option_help_text();
