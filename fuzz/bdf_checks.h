// The checks of the BDF reader and of the way between BDF and SCI fonts, for
// the fuzz target, the test program and the end-to-end tests' tools. Each
// returns an empty string when it held, else what failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bdf/bdf_font.h"
#include "convert/sci_font.h"

// Arbitrary bytes as a BDF font: read, made into an SCI font, and back. Once
// made, the SCI font holds every pixel of ink of the BDF's glyphs of codes 0
// to 255, each where the BDF puts it but for the moves the rules allow
// (bdf_to_sci.cpp); written as BDF and made into an SCI font again it comes
// back byte for byte, with nothing moved or left out.
std::string check_bdf_input(const std::uint8_t* data, std::size_t size);

// Whether sci holds the ink of the BDF's glyphs of codes 0 to 255 as the
// rules place it: a glyph may move right only as far as its ink reaches
// left of the origin, and the whole font down only as far as the highest ink
// reaches above FONT_ASCENT. Every advance is kept or widened.
std::string compare_bdf_ink(const bdf_font& bdf, const sci_font& sci);

// Whether copy has every advance and pixel of original, the same line height
// and character count, and lacks at most blank rows at the bottom of a
// cell: what an editor that trims bitmaps to their ink gives back.
std::string compare_trimmed_sci(const sci_font& original, const sci_font& copy);
