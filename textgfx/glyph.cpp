// Drawing of one glyph into the frame buffer, from a loaded font or from the
// 8x8 shapes, clipped to the clip window. Only set bits write text_color;
// clear bits leave the screen as it was, so glyphs can overlap what is drawn.
//
// All coordinates are worked out in int: a glyph may stand far outside the
// screen, and x + width must not wrap round into it.
#include "textgfx/glyph.h"

#include <algorithm>

#include "textgfx/display.h"
#include "textgfx/screen.h"

namespace {

constexpr int font_codes = 128;
constexpr int rom_cell = 8;

// The bitmap is walked in order: a new source byte every 8 columns, shifted
// left one bit a column. Columns left of the window are stepped over with
// their bits, so the left edge is clipped pixel by pixel while each row still
// starts glyph.stride bytes after the one before.
std::uint16_t draw_font_glyph(int code, int x, int y, const font_image* font) {
    glyph_view glyph = find_glyph(font, code);
    int columns = std::min<int>(glyph.width, clip_window.right - x + 1);
    int rows = std::min<int>(glyph.height, clip_window.bottom - y + 1);
    std::size_t skipped_bytes = 0;
    if (y < clip_window.top) {
        int skipped = clip_window.top - y;
        rows -= skipped;
        if (rows > 0) {
            skipped_bytes = std::size_t(skipped) * glyph.stride;
        }
        y = clip_window.top;
    }
    if (columns <= 0 || rows <= 0) {
        return glyph.width;
    }
    const std::uint8_t* source = glyph.rows + skipped_bytes;
    // The untouched tail of a row: the stride less the bytes that were read.
    std::size_t row_tail = (8 * glyph.stride - std::size_t(columns)) / 8;
    std::uint8_t color = static_cast<std::uint8_t>(text_color);
    int at = y * screen_width + x;
    for (int row = 0; row < rows; ++row) {
        unsigned bits = 0;
        for (int column = 0; column < columns; ++column) {
            if (column % 8 == 0) {
                bits = *source++;
            }
            if ((bits & 0x80) != 0 && x + column >= clip_window.left) {
                frame_buffer[at] = color;
            }
            bits <<= 1;
            ++at;
        }
        source += row_tail;
        at += screen_width - columns;
    }
    return glyph.width;
}

// The 8x8 shapes clip the left edge by shifting the shape's leftmost bits
// out, and the top edge by starting at a later shape row.
void draw_rom_glyph(int code, int x, int y) {
    int last_column = std::min(rom_cell - 1, clip_window.right - x);
    int last_row = std::min(rom_cell - 1, clip_window.bottom - y);
    int shift = 0;
    if (x < clip_window.left) {
        shift = clip_window.left - x;
        last_column -= shift;
        x = clip_window.left;
    }
    int skipped = 0;
    if (y < clip_window.top) {
        skipped = clip_window.top - y;
        last_row -= skipped;
        y = clip_window.top;
    }
    if (last_column < 0 || last_row < 0) {
        return;
    }
    // Here shift and skipped are below 8, so the shape is read inside its
    // own 8 bytes.
    const std::uint8_t* shape = rom_font_8x8 + rom_cell * code + skipped;
    std::uint8_t color = static_cast<std::uint8_t>(text_color);
    int at = y * screen_width + x;
    for (int row = 0; row <= last_row; ++row) {
        unsigned bits = unsigned(shape[row]) << shift;
        for (int column = 0; column <= last_column; ++column) {
            if ((bits & 0x80) != 0) {
                frame_buffer[at] = color;
            }
            bits <<= 1;
            ++at;
        }
        at += screen_width - 1 - last_column;
    }
}

} // namespace

std::uint16_t draw_glyph(std::int16_t code, std::int16_t x, std::int16_t y,
                         const font_image* font) {
    // Codes outside a byte, and with a loaded font the codes its table does
    // not hold, are no characters: nothing is drawn and the text does not
    // move on.
    if (code < 0 || code > 255) {
        return 0;
    }
    if (font != nullptr) {
        if (code >= font_codes) {
            return 0;
        }
        return draw_font_glyph(code, x, y, font);
    }
    // The 8x8 shapes exist for codes 0 to 127 only; a higher code keeps the
    // cell's advance but has no shape to draw.
    if (code < font_codes) {
        draw_rom_glyph(code, x, y);
    }
    return rom_cell;
}
