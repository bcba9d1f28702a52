// A BDF font made into an SCI font, by the rules at the top of bdf_to_sci.cpp.
#pragma once

#include <string>
#include <vector>

#include "bdf/bdf_font.h"
#include "convert/sci_font.h"

struct bdf_to_sci_result {
    bool ok;
    std::string refusal;            // when not ok: why SCI cannot hold the font
    std::vector<std::string> notes; // what was moved or left out, one line each
};

bdf_to_sci_result convert_bdf_to_sci(const bdf_font& bdf, sci_font* sci);

// Codes as a short list of runs in hex, each ASCII character where it
// prints, "0x03, 0x41-0x46 (A-F), 0xC8": at most 16 runs, then how many
// codes more. Unicode characters are named as such: "U+0100-U+017F".
std::string describe_codes(std::vector<int> codes, bool characters = false);
