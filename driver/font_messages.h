// The words for what is wrong with a FONT operand: one wording for each
// condition, whichever action meets it (the sheet, --extract, --bdf), each
// line for standard error without "glymmer: " and without its newline.
#pragma once

#include <string>

// A font that did not open: "PATH: the system's reason".
std::string describe_unopened_font(const char* path, int error);

// A folder given as the font; where it holds a game, the way to its fonts.
std::string describe_folder_font(const char* path);

// A file that does not begin with the SCI font's marker.
std::string describe_not_sci_font(const char* path);

// A font of a character count that no action takes (0, or over 256), or -1
// where the file is too short to hold the count.
std::string describe_refused_count(const char* path, int count);

// True when the open file is a folder.
bool is_open_folder(int descriptor);
