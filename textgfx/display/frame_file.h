// The frame as glymmer hands it to the window program, in an anonymous
// memory file: its width and height as little-endian 16-bit words, then its
// pixels, row after row, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "textgfx/frame_view.h"

inline constexpr int frame_file_header_bytes = 4;
inline constexpr int frame_file_max_side = 65535;
// 64 MiB: more than a chart of 256 glyphs of the largest size needs, and
// less than the window program should ever hold.
inline constexpr long frame_file_max_pixels = 64L * 1024 * 1024;

// Writes the frame whole from the descriptor's current place. False when a
// side is out of range (1 to frame_file_max_side, at most
// frame_file_max_pixels in all) or a write failed.
bool write_frame_file(int descriptor, frame_view frame);

struct frame_pixels {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
};

// Reads a frame file to its end. False when the header is cut short or names
// a size out of range, or the pixels that follow are more or fewer than it
// names.
bool read_frame_file(int descriptor, frame_pixels& frame);
