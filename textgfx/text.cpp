#include "textgfx/text.h"

std::size_t format_text(char* buffer, std::size_t, const char*, std::va_list) {
    buffer[0] = '\0';
    return 0;
}
void print_text(std::int16_t, std::int16_t, const font_image*, const char*, ...) {}
void draw_text(std::int16_t, std::int16_t, const font_image*, const char*) {}
std::uint16_t text_width(const char*, const font_image*) { return 0; }
std::uint16_t text_height(const char*, const font_image*) { return 0; }
