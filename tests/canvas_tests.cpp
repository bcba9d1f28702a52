// A bitmap drawn into a canvas against a model that sets pixel by pixel:
// glyphs narrower and wider than a byte, rows whose bits run on past the
// glyph's width (as a damaged font's may), and glyphs that stand partly or
// wholly outside the canvas on every side.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textgfx/canvas.h"

namespace {

constexpr std::uint8_t background = 3;
constexpr std::uint8_t ink = 9;

// Rows of ceil(width / 8) bytes of changing bits, every bit past the width
// set, so that a drawing that shows any of them differs from the model.
std::vector<std::uint8_t> bitmap_of(int width, int height) {
    int row_bytes = (width + 7) / 8;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(row_bytes * height));
    for (int row = 0; row < height; ++row) {
        for (int byte = 0; byte < row_bytes; ++byte) {
            auto value = static_cast<unsigned>((row * 37 + byte * 101 + 0x5A) & 0xFF);
            int bits_in_width = std::min(8, width - byte * 8);
            value |= 0xFFu >> bits_in_width; // past the width
            rows[static_cast<std::size_t>(row * row_bytes + byte)] =
                static_cast<std::uint8_t>(value);
        }
    }
    return rows;
}

canvas modelled(int canvas_width, int canvas_height, int x, int y,
                const std::vector<std::uint8_t>& rows, int width, int height) {
    canvas picture = make_canvas(canvas_width, canvas_height, background);
    int row_bytes = (width + 7) / 8;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            unsigned byte = rows[static_cast<std::size_t>(row * row_bytes + column / 8)];
            bool set = (byte & (0x80u >> (column % 8))) != 0;
            int at_x = x + column;
            int at_y = y + row;
            if (set && at_x >= 0 && at_x < canvas_width && at_y >= 0 && at_y < canvas_height) {
                picture.pixels[static_cast<std::size_t>(at_y * canvas_width + at_x)] = ink;
            }
        }
    }
    return picture;
}

} // namespace

TEST(canvas, draws_a_bitmap_as_a_pixel_by_pixel_model_does) {
    struct bitmap_case {
        const char* name;
        int x;
        int y;
        int width;
        int height;
    };
    // The canvas is 40 x 12.
    const bitmap_case cases[] = {
        {"a glyph of six columns inside", 5, 2, 6, 8},
        {"one column", 0, 0, 1, 5},
        {"a whole byte", 17, 1, 8, 10},
        {"nine columns, a second byte of one", 3, 3, 9, 6},
        {"seventeen columns", 11, 0, 17, 12},
        {"at the right edge, its eight pixels past it", 36, 4, 4, 4},
        {"cut by the right edge", 35, 2, 9, 7},
        {"in the bottom right corner, the canvas's last pixels", 37, 9, 3, 3},
        {"cut by the left edge", -3, 5, 6, 4},
        {"cut by the left edge, a byte and more", -10, 0, 14, 3},
        {"cut by the top and the bottom", 20, -4, 7, 20},
        {"wholly to the right", 40, 0, 5, 5},
        {"wholly to the left", -6, 0, 6, 5},
        {"wholly below", 3, 12, 5, 5},
    };
    for (const bitmap_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> rows = bitmap_of(c.width, c.height);
        canvas picture = make_canvas(40, 12, background);
        draw_bitmap(picture, c.x, c.y, rows.data(), c.width, c.height, ink);
        canvas expected = modelled(40, 12, c.x, c.y, rows, c.width, c.height);
        for (int at = 0; at < 40 * 12; ++at) {
            ASSERT_EQ(picture.pixels[static_cast<std::size_t>(at)],
                      expected.pixels[static_cast<std::size_t>(at)])
                << "pixel " << at % 40 << "," << at / 40;
        }
    }
}
