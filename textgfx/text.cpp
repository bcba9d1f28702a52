// Strings on the screen: print_text formats and draws, draw_text sets glyphs
// side by side, text_width and text_height measure. Positions and widths are
// 16-bit words that wrap, as the screen coordinates they feed are.
#include "textgfx/text.h"

#include "textgfx/glyph.h"
#include "textgfx/screen.h"

namespace {

// The formatted text and its NUL.
constexpr std::size_t print_text_buffer_bytes = print_text_max_chars + 1;

// A character becomes a glyph code as a signed byte, so 0x80 to 0xFF give
// the codes -128 to -1, which no font draws.
std::int16_t glyph_code(char c) {
    return static_cast<std::int16_t>(static_cast<std::int8_t>(c));
}

} // namespace

void print_text(std::int16_t x, std::int16_t y, const font_image* font, const char* format, ...) {
    char text[print_text_buffer_bytes];
    std::va_list args;
    va_start(args, format);
    format_text(text, sizeof text, format, args);
    va_end(args);
    draw_text(x, y, font, text);
}

void draw_text(std::int16_t x, std::int16_t y, const font_image* font, const char* text) {
    text_cursor_x = x;
    if (text == nullptr) {
        return;
    }
    for (const char* at = text; *at != '\0'; ++at) {
        const std::uint16_t advance = draw_glyph(glyph_code(*at), text_cursor_x, y, font);
        text_cursor_x =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(text_cursor_x) + advance);
    }
}

std::uint16_t text_width(const char* text, const font_image* font) {
    std::uint16_t width = 0;
    if (text == nullptr) {
        return width;
    }
    for (const char* at = text; *at != '\0'; ++at) {
        // Without a font every shape is 8 wide, whatever its code.
        const std::uint16_t glyph_width =
            font == nullptr ? 8 : find_glyph(font, glyph_code(*at)).width;
        width = static_cast<std::uint16_t>(width + glyph_width);
    }
    return width;
}

std::uint16_t text_height(const char* text, const font_image* font) {
    if (text == nullptr) {
        return 0;
    }
    // Without a font every shape is 8 high, and so is the empty text.
    if (font == nullptr) {
        return 8;
    }
    std::uint16_t height = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        const std::uint16_t glyph_height = find_glyph(font, glyph_code(*at)).height;
        if (glyph_height > height) {
            height = glyph_height;
        }
    }
    return height;
}
