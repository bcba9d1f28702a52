#include "textgfx/display.h"

const std::uint8_t rom_font_8x8[128 * 8] = {};
