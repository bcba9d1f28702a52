// The text proof: the wrap on its own, in a table; the text set in a small
// font built here against a model of the setting written out in the test
// (glyph after glyph at its advance, lines at the line height, the margin);
// characters without a glyph as boxes and notes; code pages; UTF-8 decoding
// with the place of the first invalid byte.
#include <gtest/gtest.h>

#include <string>

#include "common/code_page.h"
#include "convert/sci_font.h"
#include "proof/text_proof.h"
#include "proof/text_wrap.h"
#include "proof/utf8_text.h"

namespace {

// ---- The wrap ------------------------------------------------------------

// The lines of the text wrapped at a box of `width` characters of advance 1,
// '#' standing for a character of advance 3.
std::vector<std::string> wrapped(const std::string& text, int width,
                                 std::vector<std::size_t>* broken = nullptr) {
    std::vector<int> advances;
    std::vector<bool> spaces;
    for (char c : text) {
        advances.push_back(c == '#' ? 3 : 1);
        spaces.push_back(c == ' ');
    }
    wrap_result result = wrap_paragraph(advances, spaces, width);
    std::vector<std::string> lines;
    for (wrapped_line line : result.lines) {
        lines.push_back(text.substr(line.begin, line.end - line.begin));
    }
    if (broken != nullptr) {
        *broken = result.broken_words;
    }
    return lines;
}

TEST(text_wrap, a_line_takes_words_while_they_fit) {
    struct wrap_case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
        std::vector<std::size_t> broken;
    };
    const wrap_case cases[] = {
        {"fits whole", "hello world", 11, {"hello world"}, {}},
        {"breaks at the space", "hello world", 10, {"hello", "world"}, {}},
        {"a word exactly filling the line", "ab cd ef", 5, {"ab cd", "ef"}, {}},
        {"the space at the break belongs to no line", "ab cd", 2, {"ab", "cd"}, {}},
        {"several spaces at the break", "ab   cd", 4, {"ab", "cd"}, {}},
        {"spaces inside a line stay", "a  b c", 4, {"a  b", "c"}, {}},
        {"greedy, not balanced", "aaa b ccc", 5, {"aaa b", "ccc"}, {}},
        {"a word wider than the box", "abcdefgh ij", 3, {"abc", "def", "gh", "ij"}, {0}},
        {"a long word after a short one", "a bcdefg", 4, {"a", "bcde", "fg"}, {2}},
        {"two long words, each named once", "abcde fghij", 3, {"abc", "de", "fgh", "ij"}, {0, 6}},
        {"a glyph wider than the box stands alone", "a#b", 2, {"a", "#", "b"}, {0}},
        {"wide glyphs by their advance", "## #", 6, {"##", "#"}, {}},
        {"trailing spaces of the paragraph", "ab  ", 2, {"ab"}, {}},
        {"an empty paragraph is one empty line", "", 5, {""}, {}},
        {"opening spaces kept where the word fits after them", "  ab", 4, {"  ab"}, {}},
        {"opening spaces that leave the word no room", "  ab cd", 3, {"", "ab", "cd"}, {}},
        {"opening spaces before a word too wide", " abcd", 2, {"", "ab", "cd"}, {1}},
    };
    for (const wrap_case& c : cases) {
        std::vector<std::size_t> broken;
        EXPECT_EQ(wrapped(c.text, c.width, &broken), c.lines) << c.name;
        EXPECT_EQ(broken, c.broken) << c.name;
    }
}

// ---- A small font and a model of the setting -------------------------------

struct model_glyph {
    int width;
    int height;
    std::vector<std::uint8_t> rows;
};

// A font of `count` characters: 'A' 3 wide, 'B' 5 wide, 'i' 1 wide and as
// tall as two lines, ' ' 2 wide and blank, code 155 (CP850's ø, CP437's ¢)
// 4 wide; the rest empty. Line height 4.
constexpr int model_line = 4;

std::vector<model_glyph> model_glyphs(int count) {
    std::vector<model_glyph> glyphs(static_cast<std::size_t>(count), model_glyph{0, 0, {}});
    glyphs['A'] = {3, 3, {0x40, 0xA0, 0xE0}};
    glyphs['B'] = {5, 4, {0xF0, 0x88, 0xF0, 0x88}};
    glyphs['i'] = {1, 8, {0x80, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}};
    glyphs[' '] = {2, 0, {}};
    if (count > 155) {
        glyphs[155] = {4, 4, {0x60, 0x90, 0x90, 0x60}};
    }
    return glyphs;
}

sci_font model_font(int count) {
    std::vector<model_glyph> glyphs = model_glyphs(count);
    std::vector<std::uint8_t> bytes = {0x87,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(count & 0xFF),
                                       static_cast<std::uint8_t>(count >> 8),
                                       model_line,
                                       0};
    bytes.resize(8 + 2 * static_cast<std::size_t>(count));
    for (int code = 0; code < count; ++code) {
        std::size_t at = bytes.size() - 2;
        bytes[8 + 2 * code] = static_cast<std::uint8_t>(at & 0xFF);
        bytes[9 + 2 * code] = static_cast<std::uint8_t>(at >> 8);
        const model_glyph& glyph = glyphs[static_cast<std::size_t>(code)];
        bytes.push_back(static_cast<std::uint8_t>(glyph.width));
        bytes.push_back(static_cast<std::uint8_t>(glyph.height));
        bytes.insert(bytes.end(), glyph.rows.begin(), glyph.rows.end());
    }
    sci_font font;
    EXPECT_EQ(read_sci_font(bytes.data(), bytes.size(), &font), sci_read_ok);
    return font;
}

// The model: lines of codes (-1 for a marked box) drawn by hand.
canvas model_picture(const std::vector<std::vector<int>>& lines, int count, int width, int height) {
    std::vector<model_glyph> glyphs = model_glyphs(count);
    canvas picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width * height), proof_background);
    auto put = [&](int x, int y, std::uint8_t color) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            picture.pixels[static_cast<std::size_t>(y * width + x)] = color;
        }
    };
    int box_width = std::max(3, model_line / 2);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        int x = 4;
        int y = 4 + static_cast<int>(line) * model_line;
        for (int code : lines[line]) {
            if (code < 0) {
                for (int dy = 0; dy < model_line; ++dy) {
                    for (int dx = 0; dx < box_width; ++dx) {
                        bool edge =
                            dx == 0 || dy == 0 || dx == box_width - 1 || dy == model_line - 1;
                        put(x + dx, y + dy, edge ? proof_missing_color : proof_background);
                    }
                }
                x += box_width;
                continue;
            }
            const model_glyph& glyph = glyphs[static_cast<std::size_t>(code)];
            for (int dy = 0; dy < glyph.height; ++dy) {
                for (int dx = 0; dx < glyph.width; ++dx) {
                    if (glyph
                            .rows[static_cast<std::size_t>(dy * ((glyph.width + 7) / 8) + dx / 8)] &
                        (0x80 >> (dx % 8))) {
                        put(x + dx, y + dy, proof_ink);
                    }
                }
            }
            x += glyph.width;
        }
    }
    return picture;
}

code_page page_named(const char* name) {
    code_page page;
    std::string error;
    EXPECT_TRUE(load_code_page(name, &page, &error)) << name << ": " << error;
    return page;
}

TEST(text_proof, text_is_set_as_the_model_sets_it) {
    struct proof_case {
        const char* name;
        std::u32string text;
        int font_count;
        const char* page;
        int box_width;
        std::vector<std::vector<int>> lines; // codes, -1 for a marked box
        int width;                           // of the picture
        int height;
    };
    const proof_case cases[] = {
        {"one line at the advances",
         U"AB A",
         128,
         "CP437",
         0,
         {{'A', 'B', ' ', 'A'}},
         8 + 13,
         8 + 4},
        {"line breaks at the line height",
         U"AB\nBA\r\nA",
         128,
         "CP437",
         0,
         {{'A', 'B'}, {'B', 'A'}, {'A'}},
         8 + 8,
         8 + 12},
        {"a final line break makes no line", U"A\n", 128, "CP437", 0, {{'A'}}, 8 + 3, 8 + 4},
        {"an empty line in between", U"A\n\nB", 128, "CP437", 0, {{'A'}, {}, {'B'}}, 8 + 5, 8 + 12},
        {"a tall glyph reaches into the next line",
         U"iA\nB",
         128,
         "CP437",
         0,
         {{'i', 'A'}, {'B'}},
         8 + 5,
         8 + 8},
        {"a tall glyph on the last line grows the picture",
         U"Ai",
         128,
         "CP437",
         0,
         {{'A', 'i'}},
         8 + 4,
         8 + 8},
        {"the box width wraps at spaces",
         U"A A B",
         128,
         "CP437",
         10,
         {{'A', ' ', 'A'}, {'B'}},
         8 + 10,
         8 + 8},
        {"a line ends at the last space that fits",
         U"AB AB A",
         128,
         "CP437",
         10,
         {{'A', 'B'}, {'A', 'B'}, {'A'}},
         8 + 10,
         8 + 12},
        {"the wrap drops the space at the break",
         U"AB AB",
         128,
         "CP437",
         9,
         {{'A', 'B'}, {'A', 'B'}},
         8 + 9,
         8 + 8},
        {"a character past the font's last code",
         U"A\u00f8A",
         128,
         "CP850",
         0,
         {{'A', -1, 'A'}},
         8 + 9,
         8 + 4},
        {"a character the page lacks",
         U"A\u20acA",
         256,
         "CP437",
         0,
         {{'A', -1, 'A'}},
         8 + 9,
         8 + 4},
        {"the page chooses the code", U"\u00f8A", 256, "CP850", 0, {{155, 'A'}}, 8 + 7, 8 + 4},
        {"the same character under another page",
         U"\u00f8A",
         256,
         "CP437",
         0,
         {{-1, 'A'}},
         8 + 6,
         8 + 4},
        {"no text", U"", 128, "CP437", 0, {{}}, 8, 8 + 4},
    };
    for (const proof_case& c : cases) {
        sci_font font = model_font(c.font_count);
        std::vector<char32_t> text(c.text.begin(), c.text.end());
        text_proof proof = set_text_proof(font, page_named(c.page), text, c.box_width);
        canvas expected = model_picture(c.lines, c.font_count, c.width, c.height);
        ASSERT_EQ(proof.picture.width, expected.width) << c.name;
        ASSERT_EQ(proof.picture.height, expected.height) << c.name;
        EXPECT_EQ(proof.picture.pixels, expected.pixels) << c.name;
    }
}

TEST(text_proof, each_character_without_a_glyph_and_each_broken_word_is_noted) {
    sci_font font = model_font(128);
    std::u32string source = U"AB\n A\u00e9\u20ac\nBBBBB A";
    std::vector<char32_t> text(source.begin(), source.end());
    text_proof proof = set_text_proof(font, page_named("CP437"), text, 12);
    ASSERT_EQ(proof.notes.size(), 3u);
    EXPECT_EQ(proof.notes[0].kind, proof_not_in_font);
    EXPECT_EQ(proof.notes[0].at.line, 2);
    EXPECT_EQ(proof.notes[0].at.column, 3);
    EXPECT_EQ(proof.notes[0].character, U'\u00e9');
    EXPECT_EQ(proof.notes[0].code, 130);
    EXPECT_EQ(proof.notes[1].kind, proof_not_in_page);
    EXPECT_EQ(proof.notes[1].at.column, 4);
    EXPECT_EQ(proof.notes[1].character, U'\u20ac');
    EXPECT_EQ(proof.notes[2].kind, proof_word_broken);
    EXPECT_EQ(proof.notes[2].at.line, 3);
    EXPECT_EQ(proof.notes[2].at.column, 1);
    EXPECT_EQ(proof.notes[2].word, U"BBBBB");
    EXPECT_EQ(proof.notes[2].word_width, 25);
    // Two of the red boxes' left edges, each a whole line tall.
    int red = static_cast<int>(
        std::count(proof.picture.pixels.begin(), proof.picture.pixels.end(), proof_missing_color));
    EXPECT_EQ(red, 2 * (2 * model_line + 2 * (3 - 2)));
}

TEST(text_proof, a_picture_too_large_is_not_made) {
    sci_font font = model_font(128);
    std::vector<char32_t> text(6000, U'B'); // 30,000 pixels on one line
    text_proof proof = set_text_proof(font, page_named("CP437"), text, 0);
    EXPECT_EQ(proof.picture.width, 0);
    EXPECT_EQ(proof.needed_width, 30000 + 8);
    proof = set_text_proof(font, page_named("CP437"), text, 300);
    EXPECT_EQ(proof.picture.width, 308);
    EXPECT_EQ(proof.notes.size(), 1u); // the one word, broken
}

// ---- UTF-8 ---------------------------------------------------------------

TEST(utf8_text, valid_text_decodes_and_the_first_invalid_byte_is_placed) {
    struct utf8_case {
        const char* name;
        std::string bytes;
        bool valid;
        std::u32string characters;
        text_position bad;
    };
    const utf8_case cases[] = {
        {"ASCII", "Ab\n", true, U"Ab\n", {0, 0}},
        {"two, three and four bytes",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         true,
         U"\u00e9\u20ac\U0001F600",
         {0, 0}},
        {"a byte-order mark at the start is dropped",
         "\xef\xbb\xbf"
         "A",
         true,
         U"A",
         {0, 0}},
        {"a stray continuation byte", "ab\ncd\x80", false, U"", {2, 3}},
        {"a sequence cut by the end", "\xc3\xa9\xe2\x82", false, U"", {1, 2}},
        {"an overlong slash", "a\xc0\xaf", false, U"", {1, 2}},
        {"a surrogate", "\xed\xa0\x80", false, U"", {1, 1}},
        {"a byte that begins nothing", "\n\n\xff", false, U"", {3, 1}},
    };
    for (const utf8_case& c : cases) {
        std::vector<char32_t> characters;
        text_position bad{0, 0};
        bool valid = decode_utf8_text(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                      c.bytes.size(), &characters, &bad) == utf8_ok;
        ASSERT_EQ(valid, c.valid) << c.name;
        if (valid) {
            EXPECT_EQ(std::u32string(characters.begin(), characters.end()), c.characters) << c.name;
        } else {
            EXPECT_EQ(bad.line, c.bad.line) << c.name;
            EXPECT_EQ(bad.column, c.bad.column) << c.name;
        }
    }
}

TEST(utf8_text, a_long_text_decodes_across_blocks) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "\xc3\xa9";
    }
    bytes += "\n\xc3";
    std::vector<char32_t> characters;
    text_position bad{0, 0};
    EXPECT_EQ(decode_utf8_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               &characters, &bad),
              utf8_invalid);
    EXPECT_EQ(bad.line, 2);
    EXPECT_EQ(bad.column, 1);
    bytes.pop_back();
    EXPECT_EQ(decode_utf8_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               &characters, &bad),
              utf8_ok);
    EXPECT_EQ(characters.size(), 5001u);
}

} // namespace
