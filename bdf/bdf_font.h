// A BDF font as the reader leaves it: only what an SCI font can take from it.
// Its glyphs are those of the codes 0 to 255; the rest are only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct bdf_glyph {
    int encoding; // the SCI code, 0 to 255, that the glyph's ENCODING gives
    int dwidth;   // DWIDTH's x: the advance in pixels
    int width;    // BBX: the bitmap's size and where its bottom-left pixel lies
    int height;   // relative to the glyph's origin, y up from the baseline
    int x;
    int y;
    std::size_t bits_at; // its rows in bdf_font::bits, ceil(width / 8) bytes each
    int line;            // the line of its STARTCHAR, for messages
};

struct bdf_font {
    int ascent;  // FONT_ASCENT, or the FONTBOUNDINGBOX's top where it is missing
    int descent; // FONT_DESCENT, or the FONTBOUNDINGBOX's bottom below the baseline
    std::vector<bdf_glyph> glyphs;
    std::vector<std::uint8_t> bits; // top row first, bit 7 leftmost
    // The glyphs that no code from 0 to 255 holds: the codes of those over
    // 255 or, read through a code page, the characters that it lacks; and
    // how many have no code at all (ENCODING -1 alone).
    std::vector<int> left_out_codes;
    bool left_out_are_characters = false;
    int unencoded = 0;
};

// Whether the pixel at column and row (from the BBX's top-left) is ink.
inline bool bdf_pixel(const bdf_font& font, const bdf_glyph& glyph, int column, int row) {
    int row_bytes = (glyph.width + 7) / 8;
    std::size_t at = glyph.bits_at + static_cast<std::size_t>(row * row_bytes + column / 8);
    return (font.bits[at] >> (7 - column % 8) & 1) != 0;
}
