// Drawing into a canvas of any size. Coordinates are worked out in int and
// clipped before any pixel is touched, so nothing drawn outside can wrap
// round into the picture.
#include "textgfx/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "textgfx/display.h"

namespace {

// The part of [from, from + length) that lies in [0, limit), as from and
// past-the-end; empty when they meet.
struct span {
    int begin;
    int end;
};

span clip_span(int from, int length, int limit) {
    long long begin = std::max<long long>(from, 0);
    long long end = std::min<long long>(static_cast<long long>(from) + length, limit);
    if (end <= begin) {
        return {0, 0};
    }
    return {static_cast<int>(begin), static_cast<int>(end)};
}

// For each byte of a bitmap row, a word with 0xFF in the byte of each set
// pixel, the leftmost pixel (bit 7) in the lowest byte: eight pixels of the
// canvas are then blended in one load and one store.
constexpr std::array<std::uint64_t, 256> pixel_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned column = 0; column < 8; ++column) {
            if ((bits & (0x80u >> column)) != 0) {
                masks[bits] |= std::uint64_t{0xFF} << (8 * column);
            }
        }
    }
    return masks;
}();

// Eight pixels at out from one bitmap byte: set bits become color, clear
// bits keep what is there.
inline void blend_eight(std::uint8_t* out, unsigned bits, std::uint64_t fill) {
    std::uint64_t mask = pixel_masks[bits];
    std::uint64_t pixels;
    std::memcpy(&pixels, out, sizeof pixels);
    pixels = (pixels & ~mask) | (fill & mask);
    std::memcpy(out, &pixels, sizeof pixels);
}

} // namespace

canvas make_canvas(int width, int height, std::uint8_t background) {
    canvas picture;
    if (width > 0 && height > 0) {
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              background);
    }
    return picture;
}

frame_view view_of(const canvas& picture) {
    return frame_view{picture.pixels.data(), picture.width, picture.height};
}

void fill_box(canvas& picture, int x, int y, int width, int height, std::uint8_t color) {
    span columns = clip_span(x, width, picture.width);
    span rows = clip_span(y, height, picture.height);
    if (columns.end == columns.begin) {
        return;
    }
    for (int row = rows.begin; row < rows.end; ++row) {
        std::uint8_t* line = picture.pixels.data() + static_cast<std::size_t>(row) *
                                                         static_cast<std::size_t>(picture.width);
        std::memset(line + columns.begin, color,
                    static_cast<std::size_t>(columns.end - columns.begin));
    }
}

void frame_box(canvas& picture, int x, int y, int width, int height, std::uint8_t color) {
    fill_box(picture, x - 1, y - 1, width + 2, 1, color);
    fill_box(picture, x - 1, y + height, width + 2, 1, color);
    fill_box(picture, x - 1, y, 1, height, color);
    fill_box(picture, x + width, y, 1, height, color);
}

void draw_bitmap(canvas& picture, int x, int y, const std::uint8_t* rows, int width, int height,
                 std::uint8_t color) {
    if (width <= 0 || height <= 0) {
        return;
    }
    std::size_t row_bytes = static_cast<std::size_t>((width + 7) / 8);
    span columns = clip_span(x, width, picture.width);
    span lines = clip_span(y, height, picture.height);
    if (columns.end == columns.begin) {
        return;
    }
    // The bitmap's bits from first_bit to end_bit fall inside the canvas.
    int first_bit = columns.begin - x;
    int end_bit = columns.end - x;
    const std::uint64_t fill = 0x0101010101010101u * color;
    // A column of bytes at a time, as many rows as lie in the canvas: the
    // byte's bits for columns past the bitmap's width or outside the canvas
    // are cleared by one mask, and a byte whose eight pixels lie in the
    // canvas row is blended whole, as is the one byte a row of a glyph
    // narrower than eight pixels. A byte left with no bits, most of a
    // glyph, costs a test.
    for (int byte = first_bit / 8; byte * 8 < end_bit; ++byte) {
        int from = std::max(byte * 8, first_bit) - byte * 8;
        int to = std::min(byte * 8 + 8, end_bit) - byte * 8;
        unsigned mask = (0xFFu >> from) & (0xFFu << (8 - to));
        int left = x + byte * 8;
        bool whole = left >= 0 && left + 8 <= picture.width;
        for (int line = lines.begin; line < lines.end; ++line) {
            unsigned value = rows[static_cast<std::size_t>(line - y) * row_bytes +
                                  static_cast<std::size_t>(byte)] &
                             mask;
            if (value == 0) {
                continue;
            }
            std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(line) *
                                                            static_cast<std::size_t>(picture.width);
            if (whole) {
                blend_eight(out + left, value, fill);
                continue;
            }
            for (int bit = from; bit < to; ++bit) {
                if ((value & (0x80u >> bit)) != 0) {
                    out[left + bit] = color;
                }
            }
        }
    }
}

int draw_rom_text(canvas& picture, int x, int y, const char* text, std::uint8_t color) {
    for (const char* at = text; *at != '\0'; ++at) {
        auto code = static_cast<unsigned char>(*at);
        if (code < 128) {
            draw_bitmap(picture, x, y, rom_font_8x8 + code * rom_glyph_size, rom_glyph_size,
                        rom_glyph_size, color);
        }
        x += rom_glyph_size;
    }
    return x;
}
