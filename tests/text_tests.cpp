// print_text, draw_text, text_width and text_height on a headless screen,
// with tiny WGT fonts built here, and the shapes of rom_font_8x8.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "textgfx/display.h"
#include "textgfx/font_file.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

struct wgt_glyph {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    byte_vector rows; // height * ceil(width / 8) bytes
};

void append_le16(byte_vector& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A WGT font file: the 15-byte magic, table_offset at 15, the records of
// codes 0 to 127 back to back from 17, then the 128-entry table.
byte_vector build_wgt_font(const std::vector<wgt_glyph>& glyphs) {
    byte_vector bytes = {'W', 'G', 'T', ' ', 'F', 'o', 'n', 't', ' ', 'F', 'i', 'l', 'e', ' ', ' '};
    append_le16(bytes, 0);
    std::vector<std::uint16_t> table;
    for (const wgt_glyph& glyph : glyphs) {
        table.push_back(static_cast<std::uint16_t>(bytes.size()));
        append_le16(bytes, glyph.width);
        append_le16(bytes, glyph.height);
        bytes.insert(bytes.end(), glyph.rows.begin(), glyph.rows.end());
    }
    put_le16(bytes, 15, static_cast<std::uint16_t>(bytes.size()));
    for (std::uint16_t offset : table) {
        append_le16(bytes, offset);
    }
    return bytes;
}

// A font and the bytes it points into, kept alive together.
struct test_font {
    byte_vector bytes;
    font_image image;

    explicit test_font(const std::vector<wgt_glyph>& glyphs) : bytes(build_wgt_font(glyphs)) {
        image = {bytes.size(), bytes.data()};
    }
    test_font(const test_font&) = delete;
    test_font& operator=(const test_font&) = delete;
};

// Every glyph empty except the ones a case gives.
std::vector<wgt_glyph> blank_glyphs() {
    return std::vector<wgt_glyph>(128);
}

// One column per code, so that the drawn text can be read back from the
// screen: rows 0 to 6 hold the code's bits, lowest first, and row 7 is
// always set, marking a drawn glyph.
std::vector<wgt_glyph> column_code_glyphs() {
    std::vector<wgt_glyph> glyphs(128);
    for (int code = 0; code < 128; ++code) {
        glyphs[code].width = 1;
        glyphs[code].height = 8;
        for (int row = 0; row < 7; ++row) {
            glyphs[code].rows.push_back((code >> row & 1) != 0 ? 0x80 : 0x00);
        }
        glyphs[code].rows.push_back(0x80);
    }
    return glyphs;
}

constexpr std::uint8_t ink = 15;

std::uint8_t pixel(int x, int y) {
    return frame_buffer[y * screen_width + x];
}

class text_drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        choose_display(display_headless);
        enter_graphics_mode();
        set_text_color(ink);
    }
    void TearDown() override { restore_text_mode(); }

    // Reads back what a column-code font drew in rows y to y + 7 from x on,
    // and checks that nothing else on the screen was drawn.
    static std::string read_column_codes(int x, int y) {
        std::string text;
        int column = x;
        while (column < screen_width && pixel(column, y + 7) == ink) {
            int code = 0;
            for (int row = 0; row < 7; ++row) {
                code |= (pixel(column, y + row) == ink ? 1 : 0) << row;
            }
            text.push_back(static_cast<char>(code));
            ++column;
        }
        int stray = 0;
        for (int py = 0; py < screen_height; ++py) {
            for (int px = 0; px < screen_width; ++px) {
                const bool in_text = px >= x && px < column && py >= y && py < y + 8;
                stray += !in_text && pixel(px, py) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(stray, 0) << "pixels drawn outside the text";
        return text;
    }
};

struct print_case {
    const char* name;
    std::function<void(const font_image*)> print;
    std::string expected;
};

TEST_F(text_drawing, print_text_draws_the_formatted_text) {
    const test_font font(column_code_glyphs());
    const std::string long_argument(300, 'L');
    const std::string long_format = std::string(260, 'F');
    const print_case cases[] = {
        {"empty format", [](const font_image* f) { print_text(5, 9, f, ""); }, ""},
        {"one character", [](const font_image* f) { print_text(5, 9, f, "Q"); }, "Q"},
        {"lone percent", [](const font_image* f) { print_text(5, 9, f, "%"); }, "%"},
        {"doubled percent", [](const font_image* f) { print_text(5, 9, f, "%%"); }, "%"},
        {"string", [](const font_image* f) { print_text(5, 9, f, "%s", "abc"); }, "abc"},
        {"padded string", [](const font_image* f) { print_text(5, 9, f, "%5s", "ab"); }, "   ab"},
        {"left-justified number", [](const font_image* f) { print_text(5, 9, f, "%-3d|", 7); },
         "7  |"},
        {"title", [](const font_image* f) { print_text(5, 9, f, "This is %s.", "FONT.001"); },
         "This is FONT.001."},
        {"invalid letter, then %s",
         [](const font_image* f) { print_text(5, 9, f, "%qx%sy", "unused"); }, "%qx%sy"},
        {"percent at the end", [](const font_image* f) { print_text(5, 9, f, "ab%"); }, "ab%"},
        {"control characters and DEL",
         [](const font_image* f) { print_text(5, 9, f, "\x01\x1f\x7f"); }, "\x01\x1f\x7f"},
        {"long argument cut at 251",
         [&](const font_image* f) { print_text(0, 9, f, "%s", long_argument.c_str()); },
         std::string(251, 'L')},
        {"long format cut at 251",
         [&](const font_image* f) { print_text(0, 9, f, long_format.c_str()); },
         std::string(251, 'F')},
    };
    for (const print_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(frame_buffer, 0, frame_buffer_bytes);
        text_cursor_x = 300;
        c.print(&font.image);
        const int x = c.expected.size() > 200 ? 0 : 5;
        EXPECT_EQ(read_column_codes(x, 9), c.expected);
        EXPECT_EQ(text_cursor_x, x + static_cast<int>(c.expected.size()));
    }
}

TEST_F(text_drawing, print_text_copies_high_bytes_which_no_font_draws) {
    // The bytes 0x80 and up reach draw_glyph as negative codes and advance
    // nothing, so only the letters around them show.
    const test_font font(column_code_glyphs());
    print_text(5, 9, &font.image, "A\x80%s\xff",
               "\xc1"
               "B");
    EXPECT_EQ(read_column_codes(5, 9), "AB");
    EXPECT_EQ(text_cursor_x, 7);
}

TEST_F(text_drawing, print_text_of_percent_with_no_font_draws_the_rom_shape) {
    print_text(20, 30, nullptr, "%");
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            const bool set = (rom_font_8x8['%' * 8 + row] & (0x80 >> column)) != 0;
            EXPECT_EQ(pixel(20 + column, 30 + row), set ? ink : 0);
        }
    }
    EXPECT_EQ(pixel(28, 30), 0);
    EXPECT_EQ(text_cursor_x, 28);
}

// Codes 'A' and 'B': 5 and 7 wide, 3 high, each with only its leftmost
// column set, so each lit column is where one glyph begins.
std::vector<wgt_glyph> five_and_seven_glyphs() {
    std::vector<wgt_glyph> glyphs = blank_glyphs();
    glyphs['A'] = {5, 3, {0x80, 0x80, 0x80}};
    glyphs['B'] = {7, 3, {0x80, 0x80, 0x80}};
    return glyphs;
}

TEST_F(text_drawing, draw_text_sets_each_glyph_after_the_previous_advance) {
    const test_font font(five_and_seven_glyphs());
    draw_text(10, 40, &font.image, "AB");
    for (int x = 8; x < 24; ++x) {
        SCOPED_TRACE("x " + std::to_string(x));
        const bool glyph_starts = x == 10 || x == 15;
        for (int y = 40; y < 43; ++y) {
            EXPECT_EQ(pixel(x, y), glyph_starts ? ink : 0);
        }
    }
    EXPECT_EQ(text_cursor_x, 22);
}

TEST_F(text_drawing, draw_text_of_empty_or_null_text_leaves_the_cursor_at_x) {
    const test_font font(five_and_seven_glyphs());
    for (const font_image* f : {&font.image, static_cast<const font_image*>(nullptr)}) {
        SCOPED_TRACE(f == nullptr ? "no font" : "loaded font");
        text_cursor_x = 99;
        draw_text(33, 0, f, "");
        EXPECT_EQ(text_cursor_x, 33);
        text_cursor_x = 99;
        draw_text(-44, 0, f, nullptr);
        EXPECT_EQ(text_cursor_x, -44);
    }
}

TEST_F(text_drawing, draw_text_takes_high_bytes_as_negative_codes) {
    // 0xC1 and 0xC2 are 'A' and 'B' with bit 7 set: read as unsigned or
    // masked to 7 bits they would draw those glyphs or advance by 8.
    const test_font font(five_and_seven_glyphs());
    draw_text(10, 40, &font.image,
              "\xc1"
              "A\xc2");
    EXPECT_EQ(text_cursor_x, 15);
    EXPECT_EQ(pixel(10, 40), ink);
    EXPECT_EQ(pixel(15, 40), 0);
    draw_text(10, 60, nullptr, "\xc1\xff");
    EXPECT_EQ(text_cursor_x, 10);
    for (int x = 10; x < 26; ++x) {
        for (int y = 60; y < 68; ++y) {
            EXPECT_EQ(pixel(x, y), 0);
        }
    }
}

TEST_F(text_drawing, draw_text_cursor_wraps_in_16_bits) {
    const test_font font(five_and_seven_glyphs());
    draw_text(32760, 0, &font.image, "AB");
    EXPECT_EQ(text_cursor_x, static_cast<std::int16_t>(32760 + 12 - 65536));
    draw_text(32760, 0, nullptr, "AB");
    EXPECT_EQ(text_cursor_x, static_cast<std::int16_t>(32760 + 16 - 65536));
}

// Measurement reads only the font, so these need no screen.

TEST(text_width, sums_the_glyph_widths_in_16_bits) {
    std::vector<wgt_glyph> glyphs = blank_glyphs();
    glyphs['a'] = {3, 2, {0xE0, 0xE0}};
    glyphs['b'] = {9, 1, {0xFF, 0x80}};
    glyphs['w'] = {0x8000, 0, {}};
    glyphs['x'] = {0x8001, 0, {}};
    // 0xE1 and 0xE2 mask to 'a' and 'b'; 0xF7 and 0xF8 to 'w' and 'x'.
    const test_font font(glyphs);
    struct width_case {
        const char* name;
        const char* text;
        const font_image* font;
        std::uint16_t expected;
    };
    const width_case cases[] = {
        {"empty, no font", "", nullptr, 0},
        {"empty, loaded font", "", &font.image, 0},
        {"null, no font", nullptr, nullptr, 0},
        {"null, loaded font", nullptr, &font.image, 0},
        {"three characters, no font", "abc", nullptr, 24},
        {"high bytes, no font", "\x80\xff", nullptr, 16},
        {"loaded font", "abba", &font.image, 24},
        {"empty glyph counts 0", "aca", &font.image, 6},
        {"two 0x8000 wide wrap to 0", "ww", &font.image, 0},
        {"wrap keeps the low bits", "wxa", &font.image, 4},
        {"high bytes count 0",
         "a\xe1\xe2\xf7\xf8"
         "b",
         &font.image, 12},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_width(c.text, c.font), c.expected);
    }
}

TEST(text_height, takes_the_tallest_glyph_compared_without_sign) {
    std::vector<wgt_glyph> glyphs = blank_glyphs();
    glyphs['a'] = {8, 5, {1, 2, 3, 4, 5}};
    glyphs['b'] = {0, 0x8000, {}};
    glyphs['c'] = {8, 3, {1, 2, 3}};
    // 0xE2 is 'b' with bit 7 set.
    const test_font font(glyphs);
    struct height_case {
        const char* name;
        const char* text;
        const font_image* font;
        std::uint16_t expected;
    };
    const height_case cases[] = {
        {"empty, no font", "", nullptr, 8},
        {"any text, no font", "\x01\xff", nullptr, 8},
        {"empty, loaded font", "", &font.image, 0},
        {"null, no font", nullptr, nullptr, 0},
        {"null, loaded font", nullptr, &font.image, 0},
        {"tallest wins, later", "ca", &font.image, 5},
        {"tallest wins, earlier", "ac", &font.image, 5},
        {"0x8000 beats 5", "ab", &font.image, 0x8000},
        {"0x8000 first", "ba", &font.image, 0x8000},
        {"high bytes count 0", "c\xe2\x80", &font.image, 3},
        {"only high bytes", "\xe1\xff", &font.image, 0},
    };
    for (const height_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_height(c.text, c.font), c.expected);
    }
}

TEST(rom_font_8x8, printable_shapes_are_inked_distinct_and_keep_a_gap) {
    std::set<std::vector<std::uint8_t>> shapes;
    for (int code = 33; code <= 126; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const std::vector<std::uint8_t> shape(rom_font_8x8 + code * 8, rom_font_8x8 + code * 8 + 8);
        int ink_bits = 0;
        for (std::uint8_t row : shape) {
            ink_bits += std::popcount(row);
        }
        EXPECT_GT(ink_bits, 0);
        EXPECT_TRUE(shapes.insert(shape).second) << "shares its shape with an earlier code";
    }
    for (int code = 0; code < 128; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        for (int row = 0; row < 8; ++row) {
            // Column 7 stays clear so that shapes set 8 apart do not touch.
            EXPECT_EQ(rom_font_8x8[code * 8 + row] & 0x01, 0);
        }
    }
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(rom_font_8x8[' ' * 8 + row], 0) << "space, row " << row;
    }
}

} // namespace
