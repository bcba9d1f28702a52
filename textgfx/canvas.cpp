// Drawing into a canvas of any size. Coordinates are worked out in int and
// clipped before any pixel is touched, so nothing drawn outside can wrap
// round into the picture.
#include "textgfx/canvas.h"

#include <algorithm>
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
    for (int line = lines.begin; line < lines.end; ++line) {
        const std::uint8_t* bits = rows + static_cast<std::size_t>(line - y) * row_bytes;
        std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(line) *
                                                        static_cast<std::size_t>(picture.width);
        // Whole bytes of clear bits, most of a glyph, cost one test each.
        for (int byte = first_bit / 8; byte * 8 < end_bit; ++byte) {
            unsigned value = bits[byte];
            if (value == 0) {
                continue;
            }
            int from = std::max(byte * 8, first_bit);
            int to = std::min(byte * 8 + 8, end_bit);
            for (int bit = from; bit < to; ++bit) {
                if ((value & (0x80u >> (bit - byte * 8))) != 0) {
                    out[x + bit] = color;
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
