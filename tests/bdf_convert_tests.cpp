// BDF fonts made into SCI fonts, in the library: where the ink goes, what is
// moved or left out and named, what is refused; and SCI fonts out as BDF and
// back.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "bdf/bdf_read.h"
#include "bdf/bdf_to_sci.h"
#include "bdf/bdf_write.h"
#include "common/code_page.h"
#include "convert/sci_font_write.h"
#include "fuzz/bdf_checks.h"
#include "support/bdf_support.h"

namespace {

struct made_font {
    bdf_to_sci_result result;
    sci_font sci;
};

made_font make(const std::string& text) {
    bdf_font bdf;
    bdf_read_error error{0, {}};
    made_font made{{false, "", {}}, {}};
    if (!read_bdf_font(text.data(), text.size(), &bdf, &error)) {
        made.result.refusal = "read: line " + std::to_string(error.line) + ": " + error.message;
        return made;
    }
    made.result = convert_bdf_to_sci(bdf, &made.sci);
    return made;
}

// The cell of a code as rows of '#' and '.'.
std::vector<std::string> picture(const sci_font& font, int code) {
    const sci_font_glyph& glyph = font.glyphs[code];
    std::vector<std::string> rows;
    for (int row = 0; row < glyph.height; ++row) {
        std::string line;
        for (int column = 0; column < glyph.width; ++column) {
            std::size_t at =
                glyph.rows_at +
                static_cast<std::size_t>(row * row_bytes_for_width(glyph.width) + column / 8);
            line += (font.rows[at] >> (7 - column % 8) & 1) != 0 ? '#' : '.';
        }
        rows.push_back(line);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

struct placement_case {
    const char* name;
    int ascent;
    int descent;
    std::vector<bdf_test_glyph> glyphs;
    int code;                      // the glyph looked at
    int char_count;                // of the SCI font
    int line_height;               // of the SCI font
    std::vector<std::string> cell; // its cell
    std::string note;              // a part of the one note, or "" for none
};

TEST(bdf_to_sci, ink_goes_where_the_bdf_puts_it_or_is_moved_and_named) {
    const placement_case cases[] = {
        {"whole cell, as --bdf writes it",
         3,
         0,
         {{65, 3, 3, 3, 0, 0, {"A0", "40", "E0"}}},
         65,
         66,
         3,
         {"#.#", ".#.", "###"},
         ""},
        {"trimmed to its ink: the blank rows and columns come back from DWIDTH and the line",
         4,
         1,
         {{65, 4, 2, 2, 1, 1, {"C0", "40"}}},
         65,
         66,
         5,
         {"....", ".##.", "..#."},
         ""},
        {"a space: no bitmap, the cell from the line's top to the origin",
         3,
         1,
         {{32, 2, 0, 0, 0, 0, {}}},
         32,
         33,
         4,
         {"..", "..", ".."},
         ""},
        {"ink left of the origin: moved right, the cell widened",
         2,
         0,
         {{74, 3, 2, 1, -1, 0, {"C0"}}},
         74,
         75,
         2,
         {"....", "##.."},
         "1 glyph moved right, each cell widened by as much, to hold ink left of the origin: "
         "codes 0x4A (J)"},
        {"ink right of the advance: the cell widened",
         1,
         0,
         {{102, 2, 3, 1, 0, 0, {"A0"}}},
         102,
         103,
         1,
         {"#.#"},
         "1 glyph widened to hold ink right of the advance: codes 0x66 (f)"},
        {"ink above the line's top: the line raised for every glyph alike",
         2,
         0,
         {{65, 1, 1, 1, 0, 0, {"80"}}, {197, 1, 1, 1, 0, 2, {"80"}}},
         65,
         198,
         3,
         {".", ".", "#"},
         "the line's top raised by 1 pixel above FONT_ASCENT, for the ink of 1 glyph above it "
         "(codes 0xC5); the line is 3 pixels high"},
        {"codes over 255 left out, named",
         1,
         0,
         {{65, 1, 1, 1, 0, 0, {"80"}},
          {300, 1, 1, 1, 0, 0, {"80"}},
          {301, 1, 1, 1, 0, 0, {"80"}},
          {8364, 1, 1, 1, 0, 0, {"80"}}},
         65,
         66,
         1,
         {"#"},
         "3 glyphs of codes over 255 left out: 0x12C-0x12D, 0x20AC"},
        {"unencoded glyphs left out, counted",
         1,
         0,
         {{65, 1, 1, 1, 0, 0, {"80"}}, {-1, 1, 1, 1, 0, 0, {"80"}}},
         65,
         66,
         1,
         {"#"},
         "1 glyph with no code (ENCODING -1) left out"},
        {"codes missing below the highest are empty",
         1,
         0,
         {{3, 1, 1, 1, 0, 0, {"80"}}},
         1,
         4,
         1,
         {},
         ""},
    };
    for (const placement_case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text = bdf_text_of(test.ascent, test.descent, test.glyphs);
        made_font made = make(text);
        ASSERT_TRUE(made.result.ok) << made.result.refusal;
        EXPECT_EQ(made.sci.char_count, test.char_count);
        EXPECT_EQ(made.sci.line_height, test.line_height);
        EXPECT_EQ(joined(picture(made.sci, test.code)), joined(test.cell));
        if (test.note.empty()) {
            EXPECT_TRUE(made.result.notes.empty()) << made.result.notes[0];
        } else {
            ASSERT_EQ(made.result.notes.size(), 1u);
            EXPECT_NE(made.result.notes[0].find(test.note), std::string::npos)
                << made.result.notes[0];
        }
        // And the fuzz target's own check holds for every case.
        EXPECT_EQ(check_bdf_input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                  "");
    }
}

TEST(bdf_to_sci, what_sci_cannot_hold_is_refused_with_a_reason) {
    std::vector<bdf_test_glyph> nine_large;
    for (int code = 0; code < 9; ++code) {
        nine_large.push_back({code, 255, 0, 0, 0, 0, {}}); // 255 x 255 blank cells, 8 KB each
    }
    struct refusal_case {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"a cell 256 wide", bdf_text_of(1, 0, {{65, 256, 1, 1, 0, 0, {"80"}}}),
         "cells over the 255 by 255 pixels an SCI glyph can have, in codes 0x41 (A)"},
        {"a cell 256 high", bdf_text_of(256, 0, {{65, 1, 1, 1, 0, 0, {"80"}}}),
         "cells over the 255 by 255"},
        {"a negative advance", bdf_text_of(1, 0, {{66, -1, 1, 1, 0, 0, {"80"}}}),
         "a negative advance (DWIDTH), which SCI cannot hold, in codes 0x42 (B)"},
        {"no code below 256", bdf_text_of(1, 0, {{256, 1, 1, 1, 0, 0, {"80"}}}),
         "no glyph has a code from 0 to 255"},
        {"a line of negative height", bdf_text_of(1, -3, {{65, 1, 1, 1, 0, 0, {"80"}}}),
         "a line -2 pixels high"},
        {"a line over 16 bits", bdf_text_of(65535, 1, {{65, 1, 1, 1, 0, 65534, {"80"}}}),
         "a line 65536 pixels high (FONT_ASCENT + FONT_DESCENT); SCI holds 0 to 65535"},
        {"a font over 64 KB", bdf_text_of(255, 0, nine_large), "bytes; an SCI resource holds"},
    };
    for (const refusal_case& test : cases) {
        SCOPED_TRACE(test.name);
        made_font made = make(test.text);
        EXPECT_FALSE(made.result.ok);
        EXPECT_NE(made.result.refusal.find(test.reason), std::string::npos) << made.result.refusal;
    }
}

// Blanks before a keyword and between words are taken as anywhere else:
// the property's value is what follows its name, however the line starts.
TEST(bdf_to_sci, reads_property_lines_laid_out_with_other_blanks) {
    using edit = std::pair<std::string, std::string>; // every occurrence of first becomes second
    struct layout_case {
        const char* name;
        std::vector<edit> edits; // made in order
    } cases[] = {
        {"indented by spaces", {{"\nFONT_", "\n  FONT_"}}},
        {"indented by a tab", {{"\nFONT_", "\n\tFONT_"}}},
        {"a tab before the value", {{"ASCENT ", "ASCENT\t"}}},
        {"indented, with CR LF line ends", {{"\n", "\r\n"}, {"\nFONT_", "\n FONT_"}}},
    };
    for (const layout_case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text = bdf_text_of(3, 1, {{65, 2, 1, 1, 0, 2, {"80"}}});
        for (const edit& change : test.edits) {
            for (std::size_t at = text.find(change.first); at != std::string::npos;
                 at = text.find(change.first, at + change.second.size())) {
                text.replace(at, change.first.size(), change.second);
            }
        }
        made_font made = make(text);
        ASSERT_TRUE(made.result.ok) << made.result.refusal;
        EXPECT_EQ(made.sci.line_height, 4);
        EXPECT_EQ(joined(picture(made.sci, 65)), "#.\n");
    }
}

// Codes in hex, with the character where one prints: printable ASCII; none
// for controls, the space, DEL, or codes from 0x80, whose letter depends on
// the game's code page.
TEST(bdf_to_sci, codes_are_named_in_hex_with_the_character_where_it_prints) {
    struct codes_case {
        std::vector<int> codes;
        const char* text;
    };
    const codes_case cases[] = {
        {{0x4A}, "0x4A (J)"},
        {{0x41, 0x42, 0x43}, "0x41-0x43 (A-C)"},
        {{0x1F, 0x20, 0x7F, 0xA0}, "0x1F-0x20, 0x7F, 0xA0"},
        {{0xE9}, "0xE9"},
        {{0x7E, 0x7F}, "0x7E-0x7F"},
        {{0xFF, 0x100, 0x20AC}, "0xFF-0x100, 0x20AC"},
        {{0}, "0x00"},
    };
    for (const codes_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe_codes(c.codes), c.text);
    }
}

TEST(bdf_to_sci, a_long_list_of_codes_is_cut_with_the_count_of_the_rest) {
    std::vector<int> codes;
    for (int run = 0; run < 20; ++run) {
        codes.push_back(1000 + run * 10);
        codes.push_back(1001 + run * 10);
    }
    std::string text = describe_codes(codes);
    EXPECT_EQ(text.rfind("0x3E8-0x3E9, 0x3F2-0x3F3", 0), 0u) << text;
    EXPECT_NE(text.find("0x47E-0x47F, and 8 codes more"), std::string::npos) << text;
}

// An SCI font of every kind of cell goes out as BDF and comes back byte for
// byte: empty cells of either side 0, cells taller than the line, a 256th
// code, a width that leaves unused bits.
TEST(sci_to_bdf_and_back, every_kind_of_cell_comes_back_byte_for_byte) {
    std::vector<sci_glyph> glyphs(256);
    glyphs[0] = {0, 0, {}};
    glyphs[1] = {5, 0, {}};
    glyphs[2] = {0, 4, {}};
    glyphs[3] = {9, 3, {0xFF, 0x80, 0x01, 0x00, 0xAA, 0x80}};
    glyphs[4] = {3, 12, byte_vector(12, 0xA0)};
    for (int code = 5; code < 256; ++code) {
        glyphs[code] = {
            1 + code % 16, 2,
            byte_vector(2 * ((code % 16) / 8 + 1), static_cast<std::uint8_t>(code & 0x80))};
    }
    byte_vector file = sci_file_of(7, glyphs);
    sci_font font;
    ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), sci_read_ok);
    std::string text = write_bdf_font(font, "dir/font.605");
    EXPECT_NE(text.find("FONT -GLYMMER-font.605-Medium-R-Normal--7-70-72-72-P-"),
              std::string::npos);
    EXPECT_NE(text.find("STARTCHAR char4\nENCODING 4\nSWIDTH 429 0\nDWIDTH 3 0\nBBX 3 12 0 -5\n"),
              std::string::npos);
    EXPECT_NE(text.find("BBX 0 0 0 3\nBITMAP\nENDCHAR"), std::string::npos) << "code 2";
    EXPECT_NE(text.find("BBX 9 3 0 4\nBITMAP\nFF80\n0100\nAA80\n"), std::string::npos);
    made_font made = make(text);
    ASSERT_TRUE(made.result.ok) << made.result.refusal;
    EXPECT_TRUE(made.result.notes.empty());
    EXPECT_EQ(build_sci_font_file(made.sci), file);
}

// The line height is a 16-bit word: whatever its value, the BDF written for
// it (SIZE, FONT_ASCENT, every BBX offset) reads back to the same font.
TEST(sci_to_bdf_and_back, every_line_height_comes_back) {
    struct height_case {
        int line_height;
        std::vector<sci_glyph> glyphs;
    } cases[] = {
        {0, {{2, 0, {}}, {1, 3, {0x80, 0x00, 0x80}}}},
        {32767, {{1, 1, {0x80}}}},
        {32768, {{1, 1, {0x80}}, {3, 0, {}}}},
        {65535, {{3, 2, {0xA0, 0x40}}, {0, 5, {}}}},
    };
    for (const height_case& test : cases) {
        SCOPED_TRACE("line height " + std::to_string(test.line_height));
        byte_vector file = sci_file_of(test.line_height, test.glyphs);
        sci_font font;
        ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), sci_read_ok);
        made_font made = make(write_bdf_font(font, "tall"));
        ASSERT_TRUE(made.result.ok) << made.result.refusal;
        EXPECT_TRUE(made.result.notes.empty());
        EXPECT_EQ(build_sci_font_file(made.sci), file);
    }
    // A BDF line of that height: its ascent and descent together.
    std::string text = bdf_text_of(32768, 32767, {{65, 1, 1, 1, 0, 32767, {"80"}}});
    made_font made = make(text);
    ASSERT_TRUE(made.result.ok) << made.result.refusal;
    EXPECT_EQ(made.sci.line_height, 65535);
    EXPECT_EQ(check_bdf_input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "");
}

TEST(sci_font_value, reads_fonts_of_1_to_256_characters_and_refuses_others) {
    sci_glyph glyph{9, 2, {0x12, 0x80, 0x34, 0x00}};
    struct count_case {
        int count;
        sci_read_status status;
    } cases[] = {{1, sci_read_ok},   {128, sci_read_ok},      {226, sci_read_ok},
                 {256, sci_read_ok}, {0, sci_read_bad_count}, {257, sci_read_bad_count}};
    for (const count_case& test : cases) {
        SCOPED_TRACE(test.count);
        byte_vector file = sci_file_of(11, std::vector<sci_glyph>(test.count, glyph));
        sci_font font;
        ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), test.status);
        if (test.status == sci_read_ok) {
            EXPECT_EQ(font.char_count, test.count);
            EXPECT_EQ(font.line_height, 11);
            EXPECT_EQ(font.past_end, 0);
            const sci_font_glyph& last = font.glyphs[test.count - 1];
            EXPECT_EQ(last.width, 9);
            EXPECT_EQ(last.height, 2);
            EXPECT_EQ(byte_vector(font.rows.begin() + static_cast<long>(last.rows_at),
                                  font.rows.begin() + static_cast<long>(last.rows_at) + 4),
                      glyph.rows);
        }
    }
    byte_vector not_a_font = sci_file_of(11, {glyph});
    not_a_font[0] = 0x86;
    sci_font font;
    EXPECT_EQ(read_sci_font(not_a_font.data(), not_a_font.size(), &font), sci_read_bad_marker);
}

// A font cut short: the glyphs whose bytes are gone marked and counted,
// their missing bytes 0.
TEST(sci_font_value, marks_and_counts_the_glyphs_past_the_end) {
    byte_vector file = sci_file_of(8, std::vector<sci_glyph>(128, sci_glyph{8, 2, {0xFF, 0xFF}}));
    file.resize(file.size() - 5); // code 127 loses all four bytes, code 126 its last row
    sci_font font;
    ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), sci_read_ok);
    EXPECT_EQ(font.past_end, 2);
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(font.glyphs[code].past_end, code >= 126) << "code " << code;
    }
    EXPECT_EQ(font.glyphs[127].width, 0);
    EXPECT_EQ(font.glyphs[127].height, 0);
    const sci_font_glyph& cut = font.glyphs[126];
    ASSERT_EQ(cut.height, 2);
    EXPECT_EQ(byte_vector(font.rows.begin() + static_cast<long>(cut.rows_at),
                          font.rows.begin() + static_cast<long>(cut.rows_at) + 2),
              (byte_vector{0xFF, 0x00}));
}

} // namespace

namespace {

// The character of one byte under a code page, asked of iconv here rather
// than through the table under test; 0xFFFFFFFF where the page has none.
char32_t iconv_character(const char* page, int code) {
    iconv_t converter = iconv_open("UTF-32LE", page);
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << page;
    char in = static_cast<char>(code);
    char* in_at = &in;
    std::size_t in_left = 1;
    unsigned char out[4] = {};
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    std::size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) {
        return 0xFFFFFFFF;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// The ENCODING line after each STARTCHAR, in order: one a glyph.
std::vector<std::string> encoding_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = text.find("\nENCODING "); at != std::string::npos;
         at = text.find("\nENCODING ", at + 1)) {
        lines.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    }
    return lines;
}

// 256 cells, each of a shape of its own, so that a glyph at the wrong code
// shows.
byte_vector every_code_font() {
    std::vector<sci_glyph> glyphs(256);
    for (int code = 0; code < 256; ++code) {
        glyphs[code] = {8, 2, {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(~code)}};
    }
    return sci_file_of(3, glyphs);
}

made_font make_through(const std::string& text, const code_page& page) {
    bdf_font bdf;
    bdf_read_error error{0, {}};
    made_font made{{false, "", {}}, {}};
    if (!read_bdf_font(text.data(), text.size(), &bdf, &error, &page)) {
        made.result.refusal = "read: line " + std::to_string(error.line) + ": " + error.message;
        return made;
    }
    made.result = convert_bdf_to_sci(bdf, &made.sci);
    return made;
}

} // namespace

// Through any code page, each glyph is named by the character iconv gives
// its code, a code without one keeps its place as ENCODING -1 CODE, and the
// font comes back byte for byte.
TEST(sci_to_bdf_and_back, through_every_code_page_each_glyph_is_its_character) {
    byte_vector file = every_code_font();
    sci_font font;
    ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), sci_read_ok);
    for (const char* name :
         {"CP437", "CP850", "CP852", "CP862", "CP866", "ISO-8859-1", "CP1252", "KOI8-R"}) {
        SCOPED_TRACE(name);
        code_page page{};
        std::string error;
        ASSERT_TRUE(load_code_page(name, &page, &error)) << error;
        std::string text = write_bdf_font(font, "font.000", &page);
        EXPECT_NE(text.find("CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"),
                  std::string::npos);
        EXPECT_NE(text.find("-ISO10646-1\n"), std::string::npos);
        std::vector<std::string> lines = encoding_lines(text);
        ASSERT_EQ(lines.size(), 256u);
        std::vector<bool> named(0x110000, false);
        for (int code = 0; code < 256; ++code) {
            char32_t character = iconv_character(name, code);
            // A character that a lower code has already keeps that code's.
            bool first = character != 0xFFFFFFFF && !named[character];
            std::string expected = first ? "ENCODING " + std::to_string(character)
                                         : "ENCODING -1 " + std::to_string(code);
            EXPECT_EQ(lines[static_cast<std::size_t>(code)], expected) << "code " << code;
            if (first) {
                named[character] = true;
            }
        }
        made_font made = make_through(text, page);
        ASSERT_TRUE(made.result.ok) << made.result.refusal;
        EXPECT_TRUE(made.result.notes.empty());
        EXPECT_EQ(build_sci_font_file(made.sci), file);
    }
}

TEST(bdf_to_sci, through_a_code_page_characters_land_at_its_codes) {
    code_page page{};
    std::string error;
    ASSERT_TRUE(load_code_page("CP437", &page, &error)) << error;
    struct mapping_case {
        const char* name;
        std::vector<bdf_test_glyph> glyphs;
        int code; // where the first glyph lands, or -1
        const char* note_or_refusal;
    };
    const mapping_case cases[] = {
        {"e acute at 0x82", {{0xE9, 2, 1, 1, 0, 0, {"80"}}}, 0x82, ""},
        {"sharp s at 0xE1", {{0xDF, 2, 1, 1, 0, 0, {"80"}}}, 0xE1, ""},
        {"a plain letter keeps its code", {{'A', 2, 1, 1, 0, 0, {"80"}}}, 'A', ""},
        {"the euro sign is no CP437 character",
         {{'A', 2, 1, 1, 0, 0, {"80"}}, {0x20AC, 2, 1, 1, 0, 0, {"80"}}},
         'A',
         "1 glyph of characters that the code page lacks left out: U+20AC"},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.name);
        made_font made = make_through(bdf_text_of(1, 0, c.glyphs), page);
        ASSERT_TRUE(made.result.ok) << made.result.refusal;
        EXPECT_EQ(made.sci.char_count, c.code + 1);
        EXPECT_EQ(made.sci.glyphs[c.code].width, 2);
        EXPECT_EQ(joined(made.result.notes), c.note_or_refusal[0] == '\0'
                                                 ? std::string()
                                                 : std::string(c.note_or_refusal) + "\n");
    }
}

TEST(bdf_to_sci, through_a_code_page_two_glyphs_for_one_code_are_refused) {
    code_page page{};
    std::string error;
    ASSERT_TRUE(load_code_page("CP437", &page, &error)) << error;
    struct clash_case {
        const char* name;
        std::string text;
        const char* refusal;
    };
    // A code kept as ENCODING -1 130 and the character that CP437 puts at
    // 130; and one character twice.
    std::string kept = bdf_text_of(1, 0, {{0xE9, 2, 1, 1, 0, 0, {"80"}}});
    std::string kept_code = kept;
    kept_code.replace(kept_code.find("ENCODING 233"), 12, "ENCODING -1 130");
    std::string both =
        bdf_text_of(1, 0, {{0xE9, 2, 1, 1, 0, 0, {"80"}}, {1, 2, 1, 1, 0, 0, {"80"}}});
    both.replace(both.find("ENCODING 1\n"), 10, "ENCODING -1 130");
    std::string twice =
        bdf_text_of(1, 0, {{0xE9, 2, 1, 1, 0, 0, {"80"}}, {1, 2, 1, 1, 0, 0, {"80"}}});
    twice.replace(twice.find("ENCODING 1\n"), 10, "ENCODING 233");
    const clash_case cases[] = {
        {"ENCODING -1 130 and U+00E9", both, "code 130 has a glyph already, at line"},
        {"U+00E9 twice", twice, "character U+00E9 has a glyph already, at line"},
    };
    made_font alone = make_through(kept_code, page);
    ASSERT_TRUE(alone.result.ok) << alone.result.refusal;
    EXPECT_EQ(alone.sci.char_count, 131) << "ENCODING -1 130 is code 130";
    for (const clash_case& c : cases) {
        SCOPED_TRACE(c.name);
        made_font made = make_through(c.text, page);
        EXPECT_FALSE(made.result.ok);
        EXPECT_NE(made.result.refusal.find(c.refusal), std::string::npos) << made.result.refusal;
    }
}

TEST(sci_to_bdf, bits_past_a_glyph_width_are_found) {
    std::vector<sci_glyph> glyphs(128);
    glyphs[0x41] = {5, 2, {0xF8, 0xF8}};  // only pixels
    glyphs[0x42] = {5, 2, {0xF8, 0xF9}};  // a bit past the fifth column
    glyphs[0x43] = {8, 1, {0xFF}};        // a whole byte: no padding
    glyphs[0x7F] = {12, 1, {0xFF, 0xF1}}; // in the second byte of a row
    glyphs[0x44] = {3, 0, {}};            // no rows at all
    byte_vector file = sci_file_of(2, glyphs);
    sci_font font;
    ASSERT_EQ(read_sci_font(file.data(), file.size(), &font), sci_read_ok);
    EXPECT_EQ(codes_with_padding_bits(font), (std::vector<int>{0x42, 0x7F}));
}
