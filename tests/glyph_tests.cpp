// draw_glyph against a per-pixel expectation written here: for every pixel of
// the glyph's cell that lies inside the clip window, a set bit becomes
// text_color and a clear bit leaves what was there. The fonts are tiny WGT
// images built in code; the 8x8 cases read rom_font_8x8 itself, so they hold
// whatever shapes it has.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "textgfx/display.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"

namespace {

constexpr std::uint8_t ink = 200;

struct test_glyph {
    int code;
    int width;
    int height;
    byte_vector rows; // rows of ceil(width / 8) bytes, as the writer stores them
};

std::size_t row_bytes_of(int width) {
    return width == 0 ? 0 : (std::size_t(width) + 7) / 8;
}

// Bytes without a pattern that a shift, a swapped byte or a row off by one
// would keep: every bit of every row is its own coin toss.
byte_vector scrambled_rows(int width, int height, std::uint32_t seed) {
    byte_vector rows(row_bytes_of(width) * std::size_t(height));
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : rows) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return rows;
}

// A WGT font file: magic, table_offset, one record for each code 0 to 127 (an
// empty one for codes not given), then the table. extra_entries are appended
// after the table, pointing at the record of code extra_target, so that a
// reader going past the table would find a real glyph there.
byte_vector build_wgt_font(const std::vector<test_glyph>& glyphs, int extra_entries = 0,
                           int extra_target = 0) {
    byte_vector bytes = {'W', 'G', 'T', ' ', 'F', 'o', 'n', 't', ' ', 'F', 'i', 'l', 'e', ' ', ' '};
    put_le16(bytes, 15, 0);
    std::vector<std::uint16_t> table(128);
    for (int code = 0; code < 128; ++code) {
        table[code] = static_cast<std::uint16_t>(bytes.size());
        const test_glyph* glyph = nullptr;
        for (const auto& candidate : glyphs) {
            if (candidate.code == code) {
                glyph = &candidate;
            }
        }
        std::size_t at = bytes.size();
        put_le16(bytes, at, static_cast<std::uint16_t>(glyph ? glyph->width : 0));
        put_le16(bytes, at + 2, static_cast<std::uint16_t>(glyph ? glyph->height : 0));
        if (glyph != nullptr) {
            bytes.insert(bytes.end(), glyph->rows.begin(), glyph->rows.end());
        }
    }
    std::size_t table_at = bytes.size();
    put_le16(bytes, 15, static_cast<std::uint16_t>(table_at));
    for (int code = 0; code < 128; ++code) {
        put_le16(bytes, table_at + 2 * code, table[code]);
    }
    for (int extra = 0; extra < extra_entries; ++extra) {
        put_le16(bytes, bytes.size(), table[extra_target]);
    }
    return bytes;
}

// A font_image over a block of exactly the file's size, so that a read past
// its end shows under AddressSanitizer.
struct held_font {
    explicit held_font(const byte_vector& bytes)
        : block(new std::uint8_t[bytes.size()]), image{bytes.size(), block.get()} {
        std::memcpy(block.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<std::uint8_t[]> block;
    font_image image;
};

// The screen as it should be after drawing a cell of w x h at (x, y), with
// bit(column, row) telling which pixels are ink.
template <typename bit_of>
byte_vector expect_cell(const byte_vector& before, int x, int y, int w, int h, bit_of bit) {
    byte_vector after = before;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            int sx = x + column;
            int sy = y + row;
            bool inside = sx >= clip_window.left && sx <= clip_window.right &&
                          sy >= clip_window.top && sy <= clip_window.bottom;
            if (inside && bit(column, row)) {
                after[std::size_t(sy) * screen_width + std::size_t(sx)] = ink;
            }
        }
    }
    return after;
}

byte_vector expect_font_glyph(const byte_vector& before, const test_glyph& glyph, int x, int y) {
    std::size_t row_bytes = row_bytes_of(glyph.width);
    return expect_cell(before, x, y, glyph.width, glyph.height, [&](int column, int row) {
        std::uint8_t byte = glyph.rows[std::size_t(row) * row_bytes + std::size_t(column) / 8];
        return ((byte >> (7 - column % 8)) & 1) != 0;
    });
}

byte_vector expect_rom_glyph(const byte_vector& before, int code, int x, int y) {
    return expect_cell(before, x, y, 8, 8, [&](int column, int row) {
        return ((rom_font_8x8[8 * code + row] >> (7 - column)) & 1) != 0;
    });
}

// Names the first pixel that differs, or is empty when the screens agree.
std::string first_difference(const byte_vector& expected) {
    for (std::size_t at = 0; at < expected.size(); ++at) {
        if (frame_buffer[at] != expected[at]) {
            return "pixel (" + std::to_string(at % screen_width) + ", " +
                   std::to_string(at / screen_width) + ") is " + std::to_string(frame_buffer[at]) +
                   ", expected " + std::to_string(expected[at]);
        }
    }
    return "";
}

// The table is the platform's; until its shapes are drawn there is nothing in
// it for the 8x8 cases to show.
bool rom_font_is_blank() {
    for (std::uint8_t byte : rom_font_8x8) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

class glyph_drawing : public testing::Test {
  protected:
    void SetUp() override {
        choose_display(display_headless);
        enter_graphics_mode();
        clip_window = whole_screen;
        set_text_color(ink);
        paint_background();
    }
    void TearDown() override {
        restore_text_mode();
        clip_window = whole_screen;
    }

    static constexpr clip_rect whole_screen = {0, 0, screen_width - 1, screen_height - 1};

    // A background of many indices, none of them ink, so that any byte that
    // a clear bit or a clipped pixel should have left shows when changed.
    static void paint_background() {
        for (int at = 0; at < frame_buffer_bytes; ++at) {
            frame_buffer[at] = static_cast<std::uint8_t>(1 + at % 13);
        }
    }
    static byte_vector screen() {
        return byte_vector(frame_buffer, frame_buffer + frame_buffer_bytes);
    }
};

struct place_case {
    const char* name;
    int x;
    int y;
};

// Places that put a 10 x 12 cell (or an 8 x 8 one) inside, across each edge
// and corner of the whole screen, and wholly outside it.
const place_case screen_places[] = {
    {"inside", 50, 60},
    {"at the origin", 0, 0},
    {"across the left edge", -3, 40},
    {"across the right edge", 315, 40},
    {"across the top edge", 40, -4},
    {"across the bottom edge", 40, 195},
    {"across the top-left corner", -3, -4},
    {"across the top-right corner", 315, -4},
    {"across the bottom-left corner", -3, 195},
    {"across the bottom-right corner", 315, 195},
    {"at the last pixel", 319, 199},
    {"just right of the screen", 320, 10},
    {"just below the screen", 10, 200},
    {"wholly left", -10, 10},
    {"wholly above", 10, -12},
    {"far left and up", -32768, -32768},
    {"far right and down", 32767, 32767},
    {"far left, inside rows", -32768, 20},
    {"far up, inside columns", 20, -32768},
};

// A clip window smaller than the screen, and places across each of its edges
// and corners: a renderer that clips to the screen instead shows here.
const clip_rect small_window = {40, 30, 99, 79};
const place_case window_places[] = {
    {"inside the window", 60, 50},
    {"across its left edge", 36, 50},
    {"across its right edge", 95, 50},
    {"across its top edge", 60, 26},
    {"across its bottom edge", 60, 75},
    {"across its top-left corner", 36, 26},
    {"across its top-right corner", 95, 26},
    {"across its bottom-left corner", 36, 75},
    {"across its bottom-right corner", 95, 75},
    {"wholly left of it", 28, 50},
    {"wholly above it", 60, 14},
    {"wholly right of it", 100, 50},
    {"wholly below it", 60, 80},
    {"on screen pixel 0, 0, outside it", 0, 0},
};

TEST_F(glyph_drawing, font_glyph_clips_at_every_edge_and_corner) {
    test_glyph glyph = {'A', 10, 12, scrambled_rows(10, 12, 1)};
    held_font font(build_wgt_font({glyph}));
    auto check = [&](const place_case& place) {
        SCOPED_TRACE(place.name);
        paint_background();
        byte_vector expected = expect_font_glyph(screen(), glyph, place.x, place.y);
        std::uint16_t advance = draw_glyph('A', static_cast<std::int16_t>(place.x),
                                           static_cast<std::int16_t>(place.y), &font.image);
        EXPECT_EQ(advance, 10);
        EXPECT_EQ(first_difference(expected), "");
    };
    for (const auto& place : screen_places) {
        check(place);
    }
    clip_window = small_window;
    for (const auto& place : window_places) {
        check(place);
    }
}

TEST_F(glyph_drawing, rom_glyph_clips_at_every_edge_and_corner) {
    if (rom_font_is_blank()) {
        GTEST_SKIP() << "rom_font_8x8 holds no shapes yet";
    }
    auto check = [&](const place_case& place) {
        SCOPED_TRACE(place.name);
        for (int code = 0; code < 128; ++code) {
            SCOPED_TRACE("code " + std::to_string(code));
            paint_background();
            byte_vector expected = expect_rom_glyph(screen(), code, place.x, place.y);
            std::uint16_t advance =
                draw_glyph(static_cast<std::int16_t>(code), static_cast<std::int16_t>(place.x),
                           static_cast<std::int16_t>(place.y), nullptr);
            EXPECT_EQ(advance, 8);
            std::string difference = first_difference(expected);
            EXPECT_EQ(difference, "");
            if (!difference.empty()) {
                return;
            }
        }
    };
    for (const auto& place : screen_places) {
        check(place);
    }
    clip_window = small_window;
    for (const auto& place : window_places) {
        check(place);
    }
}

// The 8x8 cases above prove clipping only where the shapes have ink next to
// the edges that are cut.
TEST(rom_font_8x8, has_ink_at_each_side_of_the_cell) {
    if (rom_font_is_blank()) {
        GTEST_SKIP() << "rom_font_8x8 holds no shapes yet";
    }
    bool top = false, bottom = false, left = false, right = false;
    for (int code = 0; code < 128; ++code) {
        for (int row = 0; row < 8; ++row) {
            std::uint8_t byte = rom_font_8x8[8 * code + row];
            top = top || (row == 0 && byte != 0);
            bottom = bottom || (row >= 5 && byte != 0);
            left = left || (byte & 0x80) != 0;
            right = right || (byte & 0x07) != 0;
        }
    }
    EXPECT_TRUE(top && bottom && left && right)
        << "top " << top << " bottom " << bottom << " left " << left << " right " << right;
}

TEST_F(glyph_drawing, clear_bits_leave_the_screen_as_it_was) {
    // A checkerboard over a screen of index 7: ink on every other pixel, 7 in
    // between, and 7 in the bits beyond the width.
    test_glyph glyph = {'c', 6, 4, {0xA8 | 0x03, 0x54 | 0x03, 0xA8 | 0x01, 0x54 | 0x02}};
    held_font font(build_wgt_font({glyph}));
    std::memset(frame_buffer, 7, frame_buffer_bytes);
    EXPECT_EQ(draw_glyph('c', 100, 50, &font.image), 6);
    for (int row = 0; row < 4; ++row) {
        for (int column = -1; column <= 6; ++column) {
            bool set = column >= 0 && column < 6 && (column + row) % 2 == 0;
            EXPECT_EQ(frame_buffer[(50 + row) * screen_width + 100 + column], set ? ink : 7)
                << "column " << column << ", row " << row;
        }
    }
}

TEST_F(glyph_drawing, draws_in_text_color) {
    test_glyph glyph = {'F', 5, 7, byte_vector(7, 0xF8)};
    held_font font(build_wgt_font({glyph}));
    set_text_color(15);
    EXPECT_EQ(draw_glyph('F', 10, 20, &font.image), 5);
    int changed = 0;
    for (int at = 0; at < frame_buffer_bytes; ++at) {
        int x = at % screen_width;
        int y = at / screen_width;
        if (x >= 10 && x <= 14 && y >= 20 && y <= 26) {
            EXPECT_EQ(frame_buffer[at], 15) << x << ", " << y;
            ++changed;
        } else if (frame_buffer[at] != 1 + at % 13) {
            ADD_FAILURE() << "pixel " << x << ", " << y << " changed";
        }
    }
    EXPECT_EQ(changed, 35);
}

// Each width drawn whole and cut by the right, left and top edges. A row
// distance other than ceil(width / 8) shows from the second row on; a glyph
// wider than 72 is read with its own row length.
TEST_F(glyph_drawing, widths_read_each_row_where_it_lies) {
    struct width_case {
        int width;
        int height;
    };
    const width_case widths[] = {{0, 5},  {6, 0},  {1, 3},  {8, 9},  {9, 6},  {63, 4},
                                 {64, 5}, {65, 5}, {72, 6}, {73, 3}, {80, 6}, {255, 3}};
    const place_case places[] = {
        {"whole", 100, 80},        {"cut on the right", 316, 80}, {"cut on the left", -3, 80},
        {"cut far left", -70, 80}, {"cut at the top", 100, -2},   {"cut at the bottom", 100, 197},
    };
    for (const auto& size : widths) {
        SCOPED_TRACE("width " + std::to_string(size.width) + ", height " +
                     std::to_string(size.height));
        test_glyph glyph = {'w', size.width, size.height,
                            scrambled_rows(size.width, size.height, std::uint32_t(size.width))};
        held_font font(build_wgt_font({glyph}));
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            paint_background();
            byte_vector expected = expect_font_glyph(screen(), glyph, place.x, place.y);
            std::uint16_t advance = draw_glyph('w', static_cast<std::int16_t>(place.x),
                                               static_cast<std::int16_t>(place.y), &font.image);
            EXPECT_EQ(advance, size.width);
            EXPECT_EQ(first_difference(expected), "");
        }
    }
}

// A rejected code draws nothing and does not advance; with no font the codes
// 128 to 255 keep the 8-pixel cell but draw nothing. The font has table
// entries past its 128, all pointing at a full glyph, so that reading beyond
// the table would draw.
TEST_F(glyph_drawing, rejected_codes_draw_nothing) {
    test_glyph block = {0, 16, 16, byte_vector(32, 0xFF)};
    held_font font(build_wgt_font({block}, 128, 0));
    struct code_case {
        int code;
        bool with_font;
        std::uint16_t advance;
    };
    const code_case cases[] = {
        {-1, true, 0},      {-1, false, 0}, {-128, true, 0}, {-128, false, 0},  {-32768, true, 0},
        {-32768, false, 0}, {256, true, 0}, {256, false, 0}, {32767, false, 0}, {128, true, 0},
        {200, true, 0},     {255, true, 0}, {128, false, 8}, {200, false, 8},   {255, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + (c.with_font ? " with" : " without") +
                     " a font");
        paint_background();
        byte_vector before = screen();
        std::uint16_t advance = draw_glyph(static_cast<std::int16_t>(c.code), 100, 100,
                                           c.with_font ? &font.image : nullptr);
        EXPECT_EQ(advance, c.advance);
        EXPECT_EQ(first_difference(before), "");
    }
    // The glyph the entries point at is there to be drawn.
    EXPECT_EQ(draw_glyph(0, 100, 100, &font.image), 16);
    EXPECT_EQ(frame_buffer[100 * screen_width + 100], ink);
}

// A table entry, a record or rows outside the loaded bytes make the glyph
// empty: nothing drawn, advance 0. The same glyph exactly inside draws.
TEST_F(glyph_drawing, offsets_outside_the_font_give_an_empty_glyph) {
    test_glyph glyph = {'Q', 12, 5, scrambled_rows(12, 5, 7)};
    byte_vector whole = build_wgt_font({glyph});
    std::size_t table_at = get_le16(whole, 15);
    std::size_t record_at = get_le16(whole, table_at + 2 * 'Q');

    struct bounds_case {
        const char* name;
        byte_vector bytes;
        bool draws;
    };
    std::vector<bounds_case> cases;
    cases.push_back({"well formed", whole, true});

    // The record moved to the very end of the file, its rows ending on the
    // last byte; then one byte cut off.
    byte_vector at_end = whole;
    put_le16(at_end, table_at + 2 * 'Q', static_cast<std::uint16_t>(at_end.size()));
    at_end.insert(at_end.end(), whole.begin() + long(record_at),
                  whole.begin() + long(record_at + 4 + glyph.rows.size()));
    cases.push_back({"rows end on the last byte", at_end, true});
    byte_vector rows_cut = at_end;
    rows_cut.pop_back();
    cases.push_back({"rows one byte past the end", rows_cut, false});

    byte_vector header_cut = whole;
    put_le16(header_cut, table_at + 2 * 'Q', static_cast<std::uint16_t>(header_cut.size() - 3));
    cases.push_back({"record header past the end", header_cut, false});

    byte_vector entry_far = whole;
    put_le16(entry_far, table_at + 2 * 'Q', 0xFFFF);
    cases.push_back({"record far past the end", entry_far, false});

    // The table moved so that the entry of 'Q' is the last word of the file,
    // then so that it would start on the last byte.
    byte_vector table_end = whole;
    put_le16(table_end, 15, static_cast<std::uint16_t>(table_end.size() - 2 - 2 * 'Q'));
    put_le16(table_end, table_end.size() - 2, static_cast<std::uint16_t>(record_at));
    cases.push_back({"entry is the last word", table_end, true});
    byte_vector table_cut = whole;
    put_le16(table_cut, 15, static_cast<std::uint16_t>(table_cut.size() - 1 - 2 * 'Q'));
    cases.push_back({"entry past the end", table_cut, false});

    byte_vector short_file(whole.begin(), whole.begin() + 16);
    cases.push_back({"no room for table_offset", short_file, false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held_font font(c.bytes);
        paint_background();
        byte_vector before = screen();
        byte_vector expected = c.draws ? expect_font_glyph(before, glyph, 30, 40) : before;
        EXPECT_EQ(draw_glyph('Q', 30, 40, &font.image), c.draws ? 12 : 0);
        EXPECT_EQ(first_difference(expected), "");
    }
}

} // namespace
