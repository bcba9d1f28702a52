// The font sheet: the title, then every glyph of codes 0 to 127 in rows, each
// glyph one pixel after the one before, until a key is pressed.
#include "sheet/font_sheet.h"

#include <cstdint>
#include <vector>

#include "textgfx/font_file.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

constexpr std::uint8_t sheet_text_color = 15;
constexpr std::int16_t title_x = 1;
constexpr std::int16_t title_y = 1;
// The glyph rows begin here whatever the font, so a font taller than 19
// pixels overlaps its title.
constexpr std::int16_t first_glyph_x = 1;
constexpr std::int16_t first_glyph_y = 20;
constexpr std::int16_t glyph_gap = 1;
// The wrap is tested after a glyph is drawn, so a glyph may start as far
// right as 299 and is clipped at the window's right edge.
constexpr std::int16_t row_end_x = 300;
// Every row after the first starts one pixel further left than the first.
constexpr std::int16_t next_row_x = 0;
constexpr std::int16_t row_gap = 2;
constexpr std::int16_t sheet_end_y = 190;
constexpr int sheet_codes = 128;

// Only the ASCII letters change: bytes from 0x80 up, digits and path
// separators stay as typed, whatever the locale.
void upper_case_ascii(char* text) {
    for (char* at = text; *at != '\0'; ++at) {
        if (*at >= 'a' && *at <= 'z') {
            *at = static_cast<char>(*at - 'a' + 'A');
        }
    }
}

void draw_glyph_rows(const font_image* font) {
    // Measured on a fixed set of letters rather than on the tallest glyph,
    // so that a few very tall glyphs do not spread the whole sheet.
    const std::int16_t row_distance =
        static_cast<std::int16_t>(text_height(row_probe_text, font) + row_gap);
    std::int16_t x = first_glyph_x;
    std::int16_t y = first_glyph_y;
    for (int code = 0; code < sheet_codes; ++code) {
        // The one-character string is the format itself; for code 0 it is
        // empty, so nothing is drawn and the pen moves by the gap alone. A
        // format without '%' is its own text, so only that code goes through
        // the formatting.
        const char glyph_text[2] = {static_cast<char>(code), '\0'};
        if (code == '%') {
            print_text(x, y, font, glyph_text);
        } else {
            draw_text(x, y, font, glyph_text);
        }
        x = static_cast<std::int16_t>(x + text_width(glyph_text, font) + glyph_gap);
        if (x >= row_end_x) {
            x = next_row_x;
            y = static_cast<std::int16_t>(y + row_distance);
        }
        if (y >= sheet_end_y) {
            break;
        }
    }
}

} // namespace

bool draw_font_sheet(const font_image* font, char* argument, sheet_target target) {
    if (target == sheet_on_screen) {
        if (!enter_graphics_mode()) {
            return false;
        }
    } else {
        enter_graphics_mode_in_memory();
    }
    set_text_color(sheet_text_color);
    upper_case_ascii(argument);
    print_text(title_x, title_y, font, "This is %s.", argument);
    draw_glyph_rows(font);
    return true;
}

bool show_drawn_sheet() {
    int key = wait_for_key();
    restore_text_mode();
    return key >= 0;
}

bool show_font_sheet(int font_file, char* argument) {
    std::vector<std::uint8_t> bytes;
    bool loaded = font_file >= 0 && load_font_descriptor(font_file, &bytes);
    font_image font = view_font_image(bytes);
    return draw_font_sheet(loaded ? &font : nullptr, argument, sheet_on_screen) &&
           show_drawn_sheet();
}
