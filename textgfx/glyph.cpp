// Drawing of one glyph into the frame buffer, from a loaded font or from the
// 8x8 shapes, clipped to the clip window. Only set bits write text_color;
// clear bits leave the screen as it was, so glyphs can overlap what is drawn.
//
// All coordinates are worked out in int: a glyph may stand far outside the
// screen, and x + width must not wrap round into it.
#include "textgfx/glyph.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "textgfx/display.h"
#include "textgfx/screen.h"

namespace {

constexpr int font_codes = 128;
constexpr int rom_cell = 8;

// For each byte of a bitmap, the columns of its set pixels (bit 7 column 0),
// leftmost first, the last of them repeated to fill all eight places; a byte
// with no set pixel has none.
constexpr auto set_columns = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned bits = 1; bits < 256; ++bits) {
        unsigned count = 0;
        for (unsigned column = 0; column < 8; ++column) {
            if ((bits & (0x80u >> column)) != 0) {
                table[bits][count++] = static_cast<std::uint8_t>(column);
            }
        }
        for (unsigned place = count; place < 8; ++place) {
            table[bits][place] = table[bits][count - 1];
        }
    }
    return table;
}();

// Draws the set bits of one byte of the bitmap, its bit 7 at frame index
// cell, in color (fill is color in each of its eight bytes). Pixels are only
// written, never read: the frame's pages are fresh until something is drawn
// on them, and a read would first map the zero page, a fault of its own.
// Every byte with a pixel set takes eight stores, a set pixel stored again
// where it has fewer: a loop over just its pixels would end after a number
// of them that no branch predictor can know, and such a miss costs more than
// the stores.
inline void draw_bitmap_byte(std::uint8_t* frame, int cell, unsigned bits, std::uint8_t color,
                             std::uint64_t fill) {
    if (bits == 0) {
        return;
    }
    if (bits == 0xFF && cell >= 0 && cell <= frame_buffer_bytes - 8) {
        std::memcpy(frame + cell, &fill, sizeof fill);
        return;
    }
    const std::ptrdiff_t at = cell;
#pragma GCC unroll 8
    for (std::uint8_t column : set_columns[bits]) {
        frame[at + column] = color;
    }
}

// The bitmap is read a byte at a time (draw_bitmap_byte). Bits of columns
// outside the clip window are masked off before any is drawn, once for the
// first and once for the last byte of a row, and bytes wholly left of the
// window are never read; each row still starts glyph.stride bytes after the
// one before.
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
    int first_column = std::max(0, clip_window.left - x);
    if (columns <= first_column || rows <= 0) {
        return glyph.width;
    }
    int first_byte = first_column / 8;
    int end_byte = (columns + 7) / 8;
    // The columns that show of the first and the last byte, as masks with bit
    // 7 the byte's leftmost column.
    unsigned first_mask = 0xFFu >> (first_column % 8);
    unsigned last_mask = (0xFF00u >> (columns - 8 * (end_byte - 1))) & 0xFFu;
    const std::uint8_t* source = glyph.rows + skipped_bytes;
    std::uint8_t color = static_cast<std::uint8_t>(text_color);
    const std::uint64_t fill = color * 0x0101010101010101u;
    // An index, not a pointer: with the left edge clipped, x may be negative.
    int row_start = y * screen_width + x;
    // Held here, as a byte stored through frame_buffer could otherwise be the
    // pointer itself, to be read again after every pixel.
    std::uint8_t* const frame = frame_buffer;
    int last_byte = end_byte - 1;
    for (int row = 0; row < rows; ++row) {
        int cell = row_start + 8 * first_byte;
        unsigned bits = source[first_byte] & first_mask;
        for (int byte = first_byte; byte < last_byte; ++byte) {
            draw_bitmap_byte(frame, cell, bits, color, fill);
            cell += 8;
            bits = source[byte + 1];
        }
        draw_bitmap_byte(frame, cell, bits & last_mask, color, fill);
        source += glyph.stride;
        row_start += screen_width;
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
