// The names that font files of a game go by. The interpreter loads a font
// patch file by two names only, in games of every version: font.NNN (exactly
// three digits, fonts 0 to 999) and N.fon (decimal digits); any case.
#pragma once

#include <string>

// The largest resource number of any layout.
inline constexpr int max_resource_number = 0xFFFF;

// How a patch file's name gives its font's number.
enum patch_scheme {
    patch_none,     // no patch file of a font
    patch_font_dot, // font.NNN
    patch_dot_fon,  // N.fon
};

struct patch_name {
    patch_scheme scheme = patch_none;
    int number = -1;
};

// The font whose patch file the interpreter loads under this name, if any.
patch_name read_patch_name(const std::string& name);

// True for a name that looks meant as a font's patch file but that the
// interpreter does not load: font.N with other than three digits, or a name
// ending in .fon that is not N.fon.
bool looks_like_font_patch(const std::string& name);

// The N of "font.N" (any case, N decimal, 1 to 5 digits, at most 65,535),
// or -1 for any other name: how a FONT operand DIR/font.N names a game's font.
int font_number_of_name(const std::string& name);

// "font.007", "font.1005": the name of a font as listed.
std::string font_file_name(int number);

// The name the interpreter loads the font's patch file by: font.NNN below
// 1000, N.fon from 1000 on.
std::string patch_file_name(int number);
