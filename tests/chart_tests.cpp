// The chart against the fonts' own records, read here from the SCI bytes by a
// reading of the test's own: every glyph's pixels in its cell, nothing of the
// glyph colour anywhere else, each cell's frame as wide as the advance and as
// tall as the line, each code in hex, the glyphs cut by the file's end in
// their colour, and the grid of 16 columns as far as the font goes. Real fonts
// of 128, 226, 255 and 256 characters, a damaged one, and a font of one
// character built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "archive/game.h"
#include "chart/font_chart.h"
#include "convert/sci_font.h"
#include "support/test_support.h"
#include "textgfx/display.h"

namespace fs = std::filesystem;

namespace {

// ---- The test's own reading of an SCI font file --------------------------

struct read_glyph {
    int width = 0;
    int height = 0;
    bool cut = false; // a byte of the entry, the sizes or the rows lies past the end
    std::size_t rows_at = 0;
};

int byte_of(const byte_vector& font, std::size_t at) {
    return at < font.size() ? font[at] : 0;
}

read_glyph glyph_record(const byte_vector& font, int code) {
    read_glyph glyph;
    std::size_t entry = 8 + 2 * static_cast<std::size_t>(code);
    std::size_t at =
        static_cast<std::size_t>((byte_of(font, entry) | byte_of(font, entry + 1) << 8) + 2) &
        0xFFFF;
    glyph.width = byte_of(font, at);
    glyph.height = byte_of(font, at + 1);
    glyph.rows_at = at + 2;
    std::size_t rows = static_cast<std::size_t>((glyph.width + 7) / 8 * glyph.height);
    glyph.cut = entry + 2 > font.size() || at + 2 > font.size() || at + 2 + rows > font.size();
    return glyph;
}

bool glyph_bit(const byte_vector& font, const read_glyph& glyph, int x, int y) {
    std::size_t row_bytes = static_cast<std::size_t>((glyph.width + 7) / 8);
    return (byte_of(font, glyph.rows_at + static_cast<std::size_t>(y) * row_bytes +
                              static_cast<std::size_t>(x / 8)) &
            (0x80 >> (x % 8))) != 0;
}

int count_of(const byte_vector& font) {
    return byte_of(font, 4) | byte_of(font, 5) << 8;
}

int line_height_of(const byte_vector& font) {
    return byte_of(font, 6) | byte_of(font, 7) << 8;
}

// ---- The chart against it -------------------------------------------------

std::uint8_t pixel(const canvas& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)];
}

// The hex code's 8x8 shapes at (x, y) in colour, and nothing else of the
// label's 16x8 pixels.
void expect_label(const canvas& picture, int x, int y, int code, std::uint8_t color) {
    const char digits[] = "0123456789ABCDEF";
    const char label[2] = {digits[code >> 4], digits[code & 15]};
    for (int digit = 0; digit < 2; ++digit) {
        const std::uint8_t* shape = rom_font_8x8 + static_cast<unsigned char>(label[digit]) * 8;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                bool set = (shape[row] & (0x80 >> column)) != 0;
                std::uint8_t got = pixel(picture, x + 8 * digit + column, y + row);
                if (got != (set ? color : chart_background)) {
                    ADD_FAILURE() << "code " << code << ": label pixel " << column << "," << row
                                  << " of digit " << digit << " is " << int(got);
                    return;
                }
            }
        }
    }
}

void check_chart(const byte_vector& bytes, const std::string& name) {
    SCOPED_TRACE(name);
    sci_font font;
    ASSERT_EQ(read_sci_font(bytes.data(), bytes.size(), &font), sci_read_ok);
    chart_layout layout = lay_out_chart(font, name);
    canvas picture = draw_font_chart(font, name);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);

    int count = count_of(bytes);
    int line = std::min(line_height_of(bytes), chart_max_cell_height);
    ASSERT_EQ(layout.label_tops.size(), static_cast<std::size_t>((count + 15) / 16));
    int widest = 0;
    int cut = 0;
    long long ink_expected = 0;
    for (int code = 0; code < count; ++code) {
        read_glyph glyph = glyph_record(bytes, code);
        widest = std::max(widest, glyph.width);
        cut += glyph.cut ? 1 : 0;
        chart_spot spot = chart_spot_of(layout, code);
        chart_spot first_in_row = chart_spot_of(layout, code / 16 * 16);
        chart_spot first_in_column = chart_spot_of(layout, code % 16);
        // The grid: a column's cells one above the other, a row's on one line.
        ASSERT_EQ(spot.glyph_x, first_in_column.glyph_x) << "code " << code;
        ASSERT_EQ(spot.glyph_y, first_in_row.glyph_y) << "code " << code;
        ASSERT_GE(spot.glyph_x - 1, 0);
        ASSERT_LE(spot.glyph_x + glyph.width + 1, picture.width) << "code " << code;
        ASSERT_LE(spot.glyph_y + std::max(line, glyph.height) + 1, picture.height)
            << "code " << code;
        if (code % 16 > 0) {
            chart_spot left = chart_spot_of(layout, code - 1);
            ASSERT_GE(spot.glyph_x - 1, left.glyph_x + widest + 1) << "code " << code;
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                bool set = glyph_bit(bytes, glyph, x, y);
                ink_expected += set ? 1 : 0;
                if ((pixel(picture, spot.glyph_x + x, spot.glyph_y + y) == chart_glyph_color) !=
                    set) {
                    ADD_FAILURE() << "code " << code << ": pixel " << x << "," << y;
                    return;
                }
            }
        }
        // The frame just outside the cell: its corners, and its right side
        // (where no glyph pixel can be) all the line down.
        EXPECT_EQ(pixel(picture, spot.glyph_x - 1, spot.glyph_y - 1), chart_cell_color) << code;
        EXPECT_EQ(pixel(picture, spot.glyph_x - 1, spot.glyph_y + line), chart_cell_color) << code;
        for (int y = -1; y <= line; ++y) {
            EXPECT_EQ(pixel(picture, spot.glyph_x + glyph.width, spot.glyph_y + y),
                      chart_cell_color)
                << "code " << code << ", frame row " << y;
        }
        if (line > 0 && glyph.height < line) {
            // Below the glyph, inside the cell: the background.
            EXPECT_EQ(pixel(picture, spot.glyph_x, spot.glyph_y + line - 1),
                      glyph.width > 0 ? chart_background : chart_cell_color)
                << code;
        }
        expect_label(picture, spot.label_x, spot.label_y, code,
                     glyph.cut ? chart_cut_color : chart_label_color);
    }
    // No pixel of the glyph colour outside the glyphs.
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), chart_glyph_color),
              ink_expected);
    ASSERT_GE(layout.header.size(), 2u);
    EXPECT_EQ(layout.header[1], std::to_string(count) +
                                    (count == 1 ? " character" : " characters") + ", line height " +
                                    std::to_string(line_height_of(bytes)) + ", widest " +
                                    std::to_string(widest));
    EXPECT_EQ(layout.header.size(), cut > 0 ? 3u : 2u);
    EXPECT_EQ(font.past_end, cut);
}

fs::path games_dir() {
    return source_dir() / ".." / "shared" / "games";
}

byte_vector game_font_bytes(const std::string& game, int number) {
    game_font font = read_game_font((games_dir() / game).string(), number);
    return font.search == game_font_found ? font.bytes : byte_vector{};
}

} // namespace

TEST(chart, real_fonts_of_128_226_255_and_256_characters_glyph_by_glyph) {
    std::vector<fs::path> valid = shared_fonts("valid");
    byte_vector font_226 = game_font_bytes("betrayed-alliance", 6);
    byte_vector font_256 = game_font_bytes("squiggy", 0);
    if (valid.empty() || font_226.empty() || font_256.empty()) {
        GTEST_SKIP() << "no fonts or games beside the project";
    }
    ASSERT_EQ(count_of(font_226), 226);
    ASSERT_EQ(count_of(font_256), 256);
    for (const fs::path& path : valid) {
        check_chart(read_file(path), "valid/" + path.filename().string());
    }
    for (const fs::path& path : shared_fonts("damaged")) {
        check_chart(read_file(path), "damaged/" + path.filename().string());
    }
    check_chart(font_226, "betrayed-alliance/font.006");
    check_chart(font_256, "squiggy/font.000");
    check_chart(game_font_bytes("kq4-tbor", 605), "kq4-tbor/font.605");
    // No real font here has 255 characters: a real one of 256 told it has
    // one fewer is one, with its table and glyphs as they were.
    byte_vector font_255 = font_256;
    font_255[4] = 255;
    font_255[5] = 0;
    check_chart(font_255, "squiggy/font.000 as 255");
}

TEST(chart, a_font_of_one_character_and_the_edges_of_a_cell) {
    struct one_case {
        const char* name;
        int line_height;
        byte_vector glyph; // width, height, rows
        std::size_t cut_by;
    };
    const one_case cases[] = {
        {"a glyph of 3x4", 5, {3, 4, 0xA0, 0x40, 0xE0, 0x20}, 0},
        {"a blank glyph", 6, {4, 0}, 0},
        {"a zero-width glyph", 7, {0, 7}, 0},
        {"a glyph taller than the line", 2, {9, 3, 0xFF, 0x80, 0x00, 0x00, 0x81, 0x00}, 0},
        {"a glyph cut by the end", 4, {8, 4, 0xFF, 0x81, 0x81, 0xFF}, 2},
        {"a line height over 255", 300, {2, 2, 0xC0, 0x40}, 0},
    };
    for (const one_case& c : cases) {
        byte_vector bytes = {0x87,
                             0,
                             0,
                             0,
                             1,
                             0,
                             static_cast<std::uint8_t>(c.line_height & 0xFF),
                             static_cast<std::uint8_t>(c.line_height >> 8),
                             8,
                             0};
        bytes.insert(bytes.end(), c.glyph.begin(), c.glyph.end());
        bytes.resize(bytes.size() - c.cut_by);
        check_chart(bytes, c.name);
        sci_font font;
        ASSERT_EQ(read_sci_font(bytes.data(), bytes.size(), &font), sci_read_ok);
        chart_layout layout = lay_out_chart(font, c.name);
        EXPECT_EQ(layout.cell_height, std::min(c.line_height, 255)) << c.name;
        EXPECT_EQ(layout.line_tops.size(), 1u) << c.name;
    }
}

TEST(chart, a_long_name_keeps_its_end) {
    byte_vector bytes = {0x87, 0, 0, 0, 1, 0, 8, 0, 8, 0, 1, 1, 0x80};
    sci_font font;
    ASSERT_EQ(read_sci_font(bytes.data(), bytes.size(), &font), sci_read_ok);
    std::string name = std::string(100, 'd') + "/game/font.001";
    chart_layout layout = lay_out_chart(font, name);
    EXPECT_EQ(layout.header[0].size(), chart_max_name_chars);
    EXPECT_EQ(layout.header[0].substr(0, 3), "...");
    EXPECT_EQ(layout.header[0].substr(layout.header[0].size() - 14), "/game/font.001");
    EXPECT_EQ(lay_out_chart(font, "font.001").header[0], "font.001");
}
