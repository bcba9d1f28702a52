// The names that font files of a game go by: font.NNN as extraction tools and
// the older interpreters name them, and N.fon for SCI1.1 patches; any case.
#pragma once

#include <string>

// The largest resource number of any layout.
inline constexpr int max_resource_number = 0xFFFF;

// The N of "font.N" (any case, N decimal, 1 to 5 digits, at most 65,535),
// or -1 for any other name.
int font_number_of_name(const std::string& name);

// The N of "N.fon" (any case), or -1.
int fon_number_of_name(const std::string& name);

// "font.007", "font.1005": the name of a font as listed and extracted.
std::string font_file_name(int number);
