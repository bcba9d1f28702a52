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

void set_pixel(canvas& picture, int x, int y, std::uint8_t color) {
    if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
        picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                       static_cast<std::size_t>(x)] = color;
    }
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
    int row_bytes = (width + 7) / 8;
    span columns = clip_span(x, width, picture.width);
    span lines = clip_span(y, height, picture.height);
    for (int line = lines.begin; line < lines.end; ++line) {
        const std::uint8_t* bits =
            rows + static_cast<std::size_t>(line - y) * static_cast<std::size_t>(row_bytes);
        for (int column = columns.begin; column < columns.end; ++column) {
            int bit = column - x;
            if ((bits[bit / 8] & (0x80 >> (bit % 8))) != 0) {
                set_pixel(picture, column, line, color);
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
