// Drawing of one glyph into the frame buffer, clipped to the clip window.
#pragma once

#include <cstdint>

#include "textgfx/font_file.h"

// Draws the glyph of code at (x, y), its top-left pixel, in text_color, with
// the font or, when font is null, with rom_font_8x8. Returns the advance: the
// glyph's width, or 8 for rom_font_8x8; 0 for a rejected code.
std::uint16_t draw_glyph(std::int16_t code, std::int16_t x, std::int16_t y, const font_image* font);
