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

struct command_line {
    command_kind kind = command_usage_missing;
    run_action action = action_sheet;
    // The operand as typed: the font's path, or for --from-bdf the SCI font
    // file to write. Null for --list, which takes its folder as its value.
    char* operand = nullptr;
    // The value of the action's option: --list's folder, --extract's and
    // --bdf's file, --from-bdf's BDF font. Null for the sheet.
    const char* action_value = nullptr;
    const char* png_file = nullptr; // --png: the sheet goes to this file
    const char* wfn_file = nullptr; // --wfn: the converted font goes here instead of temp.wfn
    const char* screen = nullptr;   // --screen: window, terminal or headless
    const char* encoding = nullptr; // --encoding: the code page of the font's codes
    const char* scale = nullptr;    // --scale as typed
    int png_scale = 1;              // --scale: each pixel of the PNG an N x N block
    std::string problem;            // for command_bad: what is wrong, for the user
};

// Reads the whole command line. Only the first operand counts; later ones
// are ignored, as they always were.
command_line read_command_line(int argc, char** argv);

// The lines of --help that list the options, each ending in a newline.
const char* option_help_text();
