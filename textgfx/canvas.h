// A picture of any size that a room draws into and owns: the chart and the
// text proof, which are as large as their font and text need, unlike the
// 320x200 screen of the sheet. Every drawing call is clipped to the canvas,
// so a glyph or a box may stand partly or wholly outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "textgfx/frame_view.h"

struct canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height palette indices, row after row
};

// Width x height pixels of the background colour; sides of 0 or less give an
// empty canvas. A buffer that cannot be had throws std::bad_alloc.
canvas make_canvas(int width, int height, std::uint8_t background);

// The canvas as the screens and the PNG writer take a frame; valid while the
// canvas lives and keeps its size.
frame_view view_of(const canvas& picture);

// Every pixel of the box whose top left is (x, y).
void fill_box(canvas& picture, int x, int y, int width, int height, std::uint8_t color);

// The one-pixel frame just around the box whose top left is (x, y): the box
// itself is left as it is, so a box of width 0 shows as two touching lines.
void frame_box(canvas& picture, int x, int y, int width, int height, std::uint8_t color);

// The set bits of a bitmap of `width` x `height`, rows of ceil(width / 8)
// bytes, top row first, bit 7 the leftmost pixel, as an SCI glyph stores
// them; clear bits leave the canvas as it was.
void draw_bitmap(canvas& picture, int x, int y, const std::uint8_t* rows, int width, int height,
                 std::uint8_t color);

// ASCII text in the 8x8 shapes of rom_font_8x8, eight pixels a character;
// bytes from 128 up draw nothing but still take their eight pixels. Returns
// the x after the text.
int draw_rom_text(canvas& picture, int x, int y, const char* text, std::uint8_t color);

inline constexpr int rom_glyph_size = 8;
