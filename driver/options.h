// The command line: the options that may come first, and the font.
#pragma once

enum command_kind {
    command_usage_missing, // no font named: the usage text, status 2
    command_usage,         // a "?" as the second character: the usage text
    command_help,          // -h, --help
    command_version,       // --version
    command_show_font,     // a font to convert and show, or write as a PNG
};

struct command_line {
    command_kind kind;
    char* font;           // the font's path as typed, for command_show_font
    const char* png_file; // where the sheet goes instead of a screen, or null
};

// Reads the options, which count only as the first arguments and only in
// their exact spellings; arguments after the font are ignored.
command_line read_command_line(int argc, char** argv);
