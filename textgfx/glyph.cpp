#include "textgfx/glyph.h"

std::uint16_t draw_glyph(std::int16_t, std::int16_t, std::int16_t, const font_image*) { return 0; }
