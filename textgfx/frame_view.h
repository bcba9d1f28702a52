// A picture of palette indices of any size, as the screens and the PNG
// writer take it: the 320x200 sheet, or a chart or a text as large as it
// needs to be. The caller owns the pixels and keeps them alive while the
// view is used.
#pragma once

#include <cstdint>

struct frame_view {
    const std::uint8_t* pixels; // width * height bytes, row after row, top row first
    int width;
    int height;
};

// The game's pixels are not square: the 320x200 screen fills a 4:3 monitor,
// so a pixel is 6/5 as tall as it is wide. A screen that keeps the game's
// shape shows each pixel row that much taller than a column is wide.
inline constexpr int vga_pixel_aspect_width = 5;
inline constexpr int vga_pixel_aspect_height = 6;
