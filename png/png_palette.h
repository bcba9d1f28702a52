// The palette of an indexed PNG picture and its rows packed against it. The
// palette holds exactly the VGA colours that the picture's pixels show, in
// the order of their VGA indices, so that any reader gets them back
// unchanged; a pixel takes as few bits as their number needs (1, 2, 4 or 8):
// the sheet, of two colours, is 1 bit a pixel, 40 bytes a frame row.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "textgfx/display/vga_palette.h"
#include "textgfx/frame_view.h"

struct png_palette {
    std::array<std::uint8_t, vga_palette_colors> slot_of{};  // a VGA index's entry
    std::array<std::uint8_t, vga_palette_colors> index_at{}; // an entry's VGA index
    int count = 0;
    int bits = 1; // a pixel: 1, 2, 4 or 8, the fewest that hold `count`
};

// The palette of the frame's pixels that a picture shows: those at the
// given columns of the given rows (nearest_sources, in order; neither empty).
png_palette palette_shown(frame_view frame, const std::vector<int>& columns,
                          const std::vector<int>& rows);

// The bytes of a packed row of `width` pixels: PNG starts every row on a
// byte of its own.
std::size_t packed_row_bytes(int width, const png_palette& palette);

// One row of `width` pixels (VGA indices, each one the palette holds) as
// their entries, palette.bits a pixel, the first pixel in the high bits,
// the last byte padded with 0 bits: packed_row_bytes into out.
void pack_row(const std::uint8_t* pixels, int width, const png_palette& palette, std::uint8_t* out);
