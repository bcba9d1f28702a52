#include "textgfx/font_file.h"

const font_image* load_font_file(const char*) { return nullptr; }
void free_font_image(const font_image*) {}
glyph_view find_glyph(const font_image*, int) { return {0, 0, nullptr, 1}; }
std::size_t glyph_stride(std::uint16_t) { return 1; }
