// A WGT font file held whole in memory, and the lookup of its glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/wgt_limit.h"

// The whole file, byte for byte, and its length, in memory that the caller
// keeps alive while the view is used. Null stands for no loaded font:
// drawing then uses rom_font_8x8.
struct font_image {
    std::size_t length;
    const std::uint8_t* bytes;
};

// A view of a font file loaded into bytes.
inline font_image view_font_image(const std::vector<std::uint8_t>& bytes) {
    return {bytes.size(), bytes.data()};
}

// Reads the file whole into bytes, which the caller owns. False, bytes
// empty, when it does not open, is empty or is longer than
// wgt_font_max_bytes. A read that comes up short prints "Read Failed.\n" and
// ends the program with status 1.
bool load_font_file(const char* file_name, std::vector<std::uint8_t>* bytes);

// The same for a file that is already open, read from its start whatever its
// position; the descriptor stays open.
bool load_font_descriptor(int descriptor, std::vector<std::uint8_t>* bytes);

// One glyph as drawing and measuring see it. A glyph whose table entry, record
// or rows lie outside the loaded bytes, or whose code is outside 0 to 127,
// comes back empty: width 0, height 0, no rows.
struct glyph_view {
    std::uint16_t width;
    std::uint16_t height;
    const std::uint8_t* rows; // the top row; null when there are none
    std::size_t stride;       // bytes from one row to the next
};

glyph_view find_glyph(const font_image* font, int code);

// Row distance in bytes of a glyph of this width as stored.
std::size_t glyph_stride(std::uint16_t width);
