// A WGT font file held whole in memory, and the lookup of its glyphs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/wgt_limit.h"

// The whole file, byte for byte, and its length. Null stands for no loaded
// font: drawing then uses rom_font_8x8.
struct font_image {
    std::size_t length;
    const std::uint8_t* bytes;
};

// Reads the file whole into one block. Null when it does not open, is empty,
// is longer than wgt_font_max_bytes, or memory runs out. A read that comes up
// short prints "Read Failed.\n" and ends the program with status 1.
const font_image* load_font_file(const char* file_name);

// The same for a file that is already open, read from its start whatever its
// position; the descriptor stays open.
const font_image* load_font_descriptor(int descriptor);

// The program keeps its one font until it ends; tests and fuzzers that load
// many give them back with this.
void free_font_image(const font_image* font);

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
