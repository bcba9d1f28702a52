// Pictures of palette indices as PNG files, in the colours of the VGA default
// palette, made in memory with no screen involved: what --png writes (the
// sheet, and the chart and the text as large as they are), and the picture
// the kitty terminal is sent.
//
// The file is an indexed PNG of as few bits a pixel as its colours need,
// whose palette holds exactly the VGA colours it shows (png_palette.h); a
// picture of another size than the frame shows it nearest neighbour
// (png_scaling.h).
#pragma once

#include <cstdint>
#include <vector>

#include "textgfx/frame_view.h"

// The largest --scale: a 320x200 sheet becomes 5120x3200.
inline constexpr int png_largest_scale = 16;
// The largest side of a frame or a picture. PNG allows 2^31 - 1; this one
// is far above what a screen or a scaled chart asks for and keeps every size
// in range of int arithmetic.
inline constexpr int png_largest_side = 1 << 16;

// The bytes of a PNG file showing the frame with each pixel a scale x scale
// block. Empty for a frame without pixels or with a side of more than
// png_largest_side, for a scale outside 1 to png_largest_scale, and for a
// picture side of more than png_largest_side. A buffer that cannot be had
// throws std::bad_alloc.
std::vector<std::uint8_t> encode_png(frame_view frame, int scale);

// The frame scaled to width x height, nearest neighbour, as the terminal
// pictures show it: the bytes of a PNG file. Empty for a frame as above and
// for a side of 0 or less or of more than png_largest_side; std::bad_alloc as
// above.
std::vector<std::uint8_t> encode_scaled_png(frame_view frame, int width, int height);
