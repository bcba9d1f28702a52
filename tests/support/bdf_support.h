// Fonts built in code for the BDF tests: SCI font files of any character
// count, and BDF texts from a list of glyphs.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

// An SCI font file laid out as the SCI writer lays it out: the table sized
// for the glyphs given, glyphs in code order after it.
byte_vector sci_file_of(int line_height, const std::vector<sci_glyph>& glyphs);

struct bdf_test_glyph {
    int code;
    int dwidth;
    int width, height, x, y; // the BBX
    std::vector<std::string> rows;
};

// A BDF font of these glyphs with the ascent and descent given.
std::string bdf_text_of(int ascent, int descent, const std::vector<bdf_test_glyph>& glyphs);
