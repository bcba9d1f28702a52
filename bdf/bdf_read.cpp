// Strict reader of a BDF font. A BDF file is text, one keyword a line with
// its values after it, in this order (# marks what may repeat or be left out):
//
//   STARTFONT 2.1                          first line; 2.2 is read the same
//   COMMENT text                           # anywhere before ENDFONT
//   CONTENTVERSION n                       #
//   FONT xlfd-name                         once
//   SIZE points xdpi ydpi                  once
//   FONTBOUNDINGBOX w h x y                once
//   METRICSSET 0|1|2                       #
//   SWIDTH x y / DWIDTH x y                # defaults for every glyph
//   SWIDTH1 x y / DWIDTH1 x y / VVECTOR x y  #
//   STARTPROPERTIES n                      # followed by exactly n lines of
//     NAME integer | NAME "string"         #   one property each ("" is a ")
//   ENDPROPERTIES                          #
//   CHARS n                                the number of glyphs that follow
//   STARTCHAR name                         each glyph, n times:
//     ENCODING code [other]                  code -1: no standard code
//     SWIDTH x y                             # the advance in 1/1000 of SIZE
//     DWIDTH x y                             the advance in pixels (or the
//                                            font's default)
//     SWIDTH1, DWIDTH1, VVECTOR x y          # vertical writing, not used
//     BBX w h x y                            the bitmap's size, and its
//                                            bottom-left corner from the origin
//     BITMAP                                 followed by exactly h lines of
//     hex digits                             exactly 2 * ceil(w / 8) digits,
//                                            top row first, bit 7 leftmost
//   ENDCHAR
//   ENDFONT                                last; only blank lines after it
//
// y counts up from the baseline; FONT_ASCENT and FONT_DESCENT (properties)
// say how far the line reaches above and below it.
//
// The reader takes nothing on trust: each number has a range, each line a
// length (bdf_max_line_bytes), a glyph row exactly the length its BBX gives,
// the glyphs exactly the count CHARS gives, no code two glyphs. The first
// fault ends the reading with its line number.
#include "bdf/bdf_read.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "bdf/bdf_lines.h"
#include "convert/sci_font.h"

namespace {

// Sizes and offsets. An SCI line is up to 65,535 pixels high, and the BDF
// writer puts that height into SIZE, FONT_ASCENT and the BBX offsets, so the
// reader takes 16 bits of magnitude: every font written reads back.
constexpr long number_limit = 65535;
constexpr long code_limit = 0x7FFFFFFF;   // ENCODING: any 32-bit code
constexpr long count_limit = 1000000;     // CHARS and STARTPROPERTIES
constexpr long swidth_limit = 1000000000; // SWIDTH scales by 1,000 and may be large
constexpr int max_words = 6;

// The text made printable, in single quotes, as the messages show it. Built
// by appending: GCC 12 warns falsely (-Wrestrict) where a string literal goes
// before a temporary string.
std::string quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += printable_bdf_text(text);
    quoted += '\'';
    return quoted;
}

struct reader_state {
    bdf_line_reader lines;
    std::string_view line;
    std::string_view words[max_words];
    int word_count = 0;
    bdf_read_error* error;
    const code_page* page = nullptr;
    // Every ENCODING of 0 or more with the line of its glyph, kept or not,
    // so that two glyphs of one code are found.
    std::vector<std::pair<int, int>> encodings;
};

bool fail(reader_state& state, std::string message) {
    state.error->line = state.lines.number;
    state.error->message = std::move(message);
    return false;
}

// The next line as it stands, into line; false with the failure set when the
// text has none (due says what was due, null inside a BITMAP) or it is too
// long or holds a NUL. The message is made only on a failure: a font has a
// line for each row of every glyph.
bool take_line(reader_state& state, std::string_view* line, const char* due) {
    switch (next_bdf_line(state.lines, line)) {
    case bdf_line_end:
        ++state.lines.number;
        return fail(state, due == nullptr ? std::string("the file ends inside a BITMAP")
                                          : std::string("the file ends where ") + due + " is due");
    case bdf_line_too_long:
        return fail(state, "a line longer than " + std::to_string(bdf_max_line_bytes) + " bytes");
    case bdf_line_nul:
        return fail(state, "a NUL byte in a line of text");
    case bdf_line_ok:
        break;
    }
    return true;
}

// The next line that is not a COMMENT, or blank; its words in state.words.
// At the end of the text, false with the message that names what was due.
bool next_line(reader_state& state, const char* due, bool keep_comments = false) {
    for (;;) {
        if (!take_line(state, &state.line, due)) {
            return false;
        }
        state.word_count = split_bdf_words(state.line, state.words, max_words);
        if (state.word_count == 0) {
            continue;
        }
        if (!keep_comments && state.words[0] == "COMMENT") {
            continue;
        }
        return true;
    }
}

bool is_keyword(const reader_state& state, std::string_view keyword) {
    return state.word_count > 0 && state.words[0] == keyword;
}

// The line's values, each with its range and name: false, with the message,
// on a wrong count or a value out of its range.
struct value_spec {
    long minimum;
    long maximum;
    const char* name;
};

bool read_values(reader_state& state, const value_spec* specs, int required, int optional,
                 int* values) {
    int given = state.word_count - 1;
    if (given < required || given > required + optional) {
        std::string wanted = std::to_string(required);
        if (optional > 0) {
            wanted += " or " + std::to_string(required + optional);
        }
        const char* noun = required == 1 && optional == 0 ? " value" : " values";
        return fail(state, std::string(state.words[0]) + " takes " + wanted + noun);
    }
    for (int at = 0; at < given; ++at) {
        std::string message;
        const value_spec& spec = specs[at];
        if (!read_bdf_number(state.words[at + 1], spec.minimum, spec.maximum, spec.name,
                             &values[at], &message)) {
            return fail(state, std::string(state.words[0]) + " " + message);
        }
    }
    return true;
}

constexpr value_spec version_spec{0, number_limit, "value"};
constexpr value_spec box_specs[] = {{0, bdf_max_bbx_side, "width"},
                                    {0, bdf_max_bbx_side, "height"},
                                    {-number_limit, number_limit, "x offset"},
                                    {-number_limit, number_limit, "y offset"}};
constexpr value_spec pair_specs[] = {{-number_limit, number_limit, "x"},
                                     {-number_limit, number_limit, "y"}};
constexpr value_spec swidth_specs[] = {{-swidth_limit, swidth_limit, "x"},
                                       {-swidth_limit, swidth_limit, "y"}};

// A property's value: a whole number, or a string in double quotes within
// which a quote is doubled.
bool is_property_value(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string_view inside = value.substr(1, value.size() - 2);
        for (std::size_t at = 0; at < inside.size(); ++at) {
            if (inside[at] == '"') {
                if (at + 1 >= inside.size() || inside[at + 1] != '"') {
                    return false;
                }
                ++at;
            }
        }
        return true;
    }
    int number = 0;
    std::string ignored;
    return read_bdf_number(value, -code_limit, code_limit, "", &number, &ignored);
}

struct header_values {
    bool have_font = false, have_size = false, have_box = false;
    bool have_ascent = false, have_descent = false, have_dwidth = false;
    int box[4] = {0, 0, 0, 0};
    int dwidth = 0;
    int ascent = 0, descent = 0;
    int chars = 0;
};

bool read_properties(reader_state& state, header_values& header) {
    int count = 0;
    constexpr value_spec count_spec{0, count_limit, "count"};
    if (!read_values(state, &count_spec, 1, 0, &count)) {
        return false;
    }
    for (int property = 0; property < count;) {
        if (!next_line(state, "a property", true)) {
            return false;
        }
        if (is_keyword(state, "ENDPROPERTIES")) {
            return fail(state, "ENDPROPERTIES after " + std::to_string(property) +
                                   " properties; STARTPROPERTIES said " + std::to_string(count));
        }
        if (state.words[0] == "COMMENT") {
            continue; // a comment is not counted as a property
        }
        ++property;
        std::string_view value = bdf_line_rest(state.line);
        if (value.empty() || !is_property_value(value)) {
            return fail(state, "property " + printable_bdf_text(state.words[0]) +
                                   " has no number or quoted string as its value");
        }
        bool ascent = state.words[0] == "FONT_ASCENT";
        if (ascent || state.words[0] == "FONT_DESCENT") {
            bool& have = ascent ? header.have_ascent : header.have_descent;
            if (have) {
                return fail(state, std::string(state.words[0]) + " is given twice");
            }
            const value_spec spec{-number_limit, number_limit, "value"};
            if (!read_values(state, &spec, 1, 0, ascent ? &header.ascent : &header.descent)) {
                return false;
            }
            have = true;
        }
    }
    if (!next_line(state, "ENDPROPERTIES")) {
        return false;
    }
    if (!is_keyword(state, "ENDPROPERTIES")) {
        return fail(state, "ENDPROPERTIES is due after " + std::to_string(count) + " properties");
    }
    return true;
}

// One header keyword; false on a fault. CHARS sets done: the glyphs follow.
bool read_header_line(reader_state& state, header_values& header, bool* done) {
    int values[4] = {};
    std::string_view keyword = state.words[0];
    bool* once = keyword == "FONT"              ? &header.have_font
                 : keyword == "SIZE"            ? &header.have_size
                 : keyword == "FONTBOUNDINGBOX" ? &header.have_box
                                                : nullptr;
    if (once != nullptr && *once) {
        return fail(state, std::string(keyword) + " is given twice");
    }
    if (keyword == "FONT") {
        header.have_font = true;
        return state.word_count > 1 || fail(state, "FONT has no name");
    }
    if (keyword == "SIZE") {
        constexpr value_spec specs[] = {{1, number_limit, "point size"},
                                        {1, number_limit, "x resolution"},
                                        {1, number_limit, "y resolution"}};
        header.have_size = true;
        return read_values(state, specs, 3, 0, values);
    }
    if (keyword == "FONTBOUNDINGBOX") {
        header.have_box = true;
        return read_values(state, box_specs, 4, 0, header.box);
    }
    if (keyword == "CONTENTVERSION") {
        return read_values(state, &version_spec, 1, 0, values);
    }
    if (keyword == "METRICSSET") {
        constexpr value_spec spec{0, 2, "value"};
        return read_values(state, &spec, 1, 0, values);
    }
    if (keyword == "DWIDTH") {
        header.have_dwidth = true;
        bool read = read_values(state, pair_specs, 2, 0, values);
        header.dwidth = values[0];
        return read;
    }
    if (keyword == "SWIDTH" || keyword == "SWIDTH1") {
        return read_values(state, swidth_specs, 2, 0, values);
    }
    if (keyword == "DWIDTH1" || keyword == "VVECTOR") {
        return read_values(state, pair_specs, 2, 0, values);
    }
    if (keyword == "STARTPROPERTIES") {
        return read_properties(state, header);
    }
    if (keyword == "CHARS") {
        const char* missing = !header.have_font   ? "FONT"
                              : !header.have_size ? "SIZE"
                              : !header.have_box  ? "FONTBOUNDINGBOX"
                                                  : nullptr;
        if (missing != nullptr) {
            return fail(state, std::string("CHARS comes before ") + missing);
        }
        constexpr value_spec spec{0, count_limit, "count"};
        *done = true;
        return read_values(state, &spec, 1, 0, &header.chars);
    }
    return fail(state, quoted(keyword) + " is no keyword of a BDF font's header");
}

bool read_header(reader_state& state, header_values& header) {
    if (!next_line(state, "STARTFONT", true)) {
        return false;
    }
    if (!is_keyword(state, "STARTFONT") || state.word_count != 2 ||
        (state.words[1] != "2.1" && state.words[1] != "2.2")) {
        return fail(state, "a BDF font begins with STARTFONT 2.1");
    }
    bool done = false;
    while (!done) {
        if (!next_line(state, "CHARS") || !read_header_line(state, header, &done)) {
            return false;
        }
    }
    return true;
}

bool read_hex_row(reader_state& state, bdf_font& font, int width) {
    std::size_t digits = 2 * static_cast<std::size_t>((width + 7) / 8);
    if (state.line.size() != digits) {
        return fail(state, "a row of " + std::to_string(state.line.size()) +
                               " hex digits where BBX width " + std::to_string(width) + " wants " +
                               std::to_string(digits));
    }
    for (std::size_t at = 0; at < digits; at += 2) {
        int byte = 0;
        for (std::size_t half = 0; half < 2; ++half) {
            char c = state.line[at + half];
            int nibble = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : -1;
            if (nibble < 0) {
                return fail(state, quoted(std::string_view(&c, 1)) + " in a row of hex digits");
            }
            byte = byte << 4 | nibble;
        }
        font.bits.push_back(static_cast<std::uint8_t>(byte));
    }
    return true;
}

// The rows of a BITMAP, read without skipping anything: a blank line or a
// COMMENT here is a row of the wrong length.
bool read_bitmap(reader_state& state, bdf_font& font, const bdf_glyph& glyph) {
    for (int row = 0; row < glyph.height; ++row) {
        std::string_view line;
        if (!take_line(state, &line, nullptr)) {
            return false;
        }
        state.line = line;
        if (!read_hex_row(state, font, glyph.width)) {
            return false;
        }
    }
    return true;
}

// The SCI code of a glyph: its ENCODING, or the code that the page gives
// the character of that ENCODING; with a page, "ENCODING -1 CODE" is CODE.
// -1 where the glyph has none (then *character says whether a page lacked
// its character).
int sci_code_of(const reader_state& state, int encoding, int other_code, bool* character) {
    *character = false;
    if (state.page == nullptr) {
        return encoding;
    }
    if (encoding < 0) {
        return other_code < sci_max_char_count ? other_code : -1;
    }
    *character = true;
    return code_for_character(*state.page, static_cast<char32_t>(encoding));
}

// Keeps the glyph read last when a code of 0 to 255 holds it, else counts it
// and gives its rows back.
void keep_glyph(const reader_state& state, bdf_font& font, bdf_glyph glyph, int other_code) {
    bool character = false;
    int code = sci_code_of(state, glyph.encoding, other_code, &character);
    if (code >= 0 && code < sci_max_char_count) {
        glyph.encoding = code;
        font.glyphs.push_back(glyph);
        return;
    }
    font.bits.resize(glyph.bits_at);
    if (character || glyph.encoding >= sci_max_char_count) {
        font.left_out_codes.push_back(glyph.encoding);
    } else {
        ++font.unencoded;
    }
}

bool read_glyph(reader_state& state, bdf_font& font, const header_values& header) {
    bdf_glyph glyph{0, header.dwidth, 0, 0, 0, 0, font.bits.size(), state.lines.number};
    if (state.word_count < 2) {
        return fail(state, "STARTCHAR has no name");
    }
    bool have_encoding = false, have_dwidth = header.have_dwidth, have_box = false;
    int other_code = -1;
    for (;;) {
        if (!next_line(state, "BITMAP")) {
            return false;
        }
        int values[4] = {};
        std::string_view keyword = state.words[0];
        if (keyword == "ENCODING") {
            constexpr value_spec specs[] = {{-1, code_limit, "code"}, {0, code_limit, "code"}};
            if (have_encoding || !read_values(state, specs, 1, 1, values)) {
                return have_encoding ? fail(state, "ENCODING is given twice") : false;
            }
            have_encoding = true;
            glyph.encoding = values[0];
            other_code = state.word_count == 3 ? values[1] : -1;
        } else if (keyword == "DWIDTH") {
            if (!read_values(state, pair_specs, 2, 0, values)) {
                return false;
            }
            have_dwidth = true;
            glyph.dwidth = values[0];
        } else if (keyword == "SWIDTH" || keyword == "SWIDTH1") {
            if (!read_values(state, swidth_specs, 2, 0, values)) {
                return false;
            }
        } else if (keyword == "DWIDTH1" || keyword == "VVECTOR") {
            if (!read_values(state, pair_specs, 2, 0, values)) {
                return false;
            }
        } else if (keyword == "BBX") {
            if (have_box || !read_values(state, box_specs, 4, 0, values)) {
                return have_box ? fail(state, "BBX is given twice") : false;
            }
            have_box = true;
            glyph.width = values[0];
            glyph.height = values[1];
            glyph.x = values[2];
            glyph.y = values[3];
        } else if (keyword == "BITMAP") {
            break;
        } else {
            return fail(state, quoted(keyword) + " is no keyword of a glyph");
        }
    }
    const char* missing = !have_encoding ? "ENCODING"
                          : !have_dwidth ? "DWIDTH"
                          : !have_box    ? "BBX"
                                         : nullptr;
    if (missing != nullptr) {
        return fail(state, std::string("BITMAP comes before ") + missing);
    }
    if (!read_bitmap(state, font, glyph) || !next_line(state, "ENDCHAR")) {
        return false;
    }
    if (!is_keyword(state, "ENDCHAR")) {
        return fail(state, "ENDCHAR is due after the " + std::to_string(glyph.height) +
                               " rows that BBX gives");
    }
    if (glyph.encoding >= 0) {
        state.encodings.emplace_back(glyph.encoding, glyph.line);
    }
    keep_glyph(state, font, glyph, other_code);
    return true;
}

// Two glyphs of one code (code, line of its glyph): the second is named,
// as a Unicode character where the codes are characters.
bool check_once(reader_state& state, std::vector<std::pair<int, int>>& codes, bool characters) {
    std::sort(codes.begin(), codes.end());
    for (std::size_t at = 1; at < codes.size(); ++at) {
        if (codes[at].first == codes[at - 1].first) {
            state.lines.number = codes[at].second;
            char code[32];
            std::snprintf(code, sizeof code, characters ? "character U+%04X" : "code %d",
                          static_cast<unsigned>(codes[at].first));
            return fail(state, std::string(code) + " has a glyph already, at line " +
                                   std::to_string(codes[at - 1].second));
        }
    }
    return true;
}

// The ENCODINGs once each, and with a page the codes that they come to: a
// glyph of "ENCODING -1 130" and one of a character that the page puts at
// 130 cannot both be code 130.
bool check_codes_once(reader_state& state, const bdf_font& font) {
    if (!check_once(state, state.encodings, state.page != nullptr)) {
        return false;
    }
    if (state.page == nullptr) {
        return true;
    }
    std::vector<std::pair<int, int>> codes;
    for (const bdf_glyph& glyph : font.glyphs) {
        codes.emplace_back(glyph.encoding, glyph.line);
    }
    return check_once(state, codes, false);
}

bool read_glyphs(reader_state& state, bdf_font& font, const header_values& header) {
    for (;;) {
        if (!next_line(state, "ENDFONT")) {
            return false;
        }
        // Every glyph read counts, also those that no code of 0 to 255 holds.
        int count =
            static_cast<int>(font.glyphs.size() + font.left_out_codes.size()) + font.unencoded;
        if (is_keyword(state, "ENDFONT")) {
            if (count != header.chars) {
                return fail(state, "CHARS said " + std::to_string(header.chars) + " glyphs; " +
                                       std::to_string(count) + " came");
            }
            break;
        }
        if (!is_keyword(state, "STARTCHAR")) {
            return fail(state, "STARTCHAR or ENDFONT is due, not '" +
                                   printable_bdf_text(state.words[0]) + "'");
        }
        if (count == header.chars) {
            return fail(state, "more glyphs than the " + std::to_string(header.chars) +
                                   " that CHARS said");
        }
        if (!read_glyph(state, font, header)) {
            return false;
        }
    }
    std::string_view rest;
    for (;;) {
        bdf_line_status status = next_bdf_line(state.lines, &rest);
        if (status == bdf_line_end) {
            break;
        }
        if (status != bdf_line_ok || !rest.empty()) {
            return fail(state, "text after ENDFONT");
        }
    }
    return check_codes_once(state, font);
}

} // namespace

bool read_bdf_font(const char* text, std::size_t length, bdf_font* font, bdf_read_error* error,
                   const code_page* page) {
    reader_state state;
    state.lines.text = std::string_view(text, length);
    state.error = error;
    state.page = page;
    *font = bdf_font{};
    font->left_out_are_characters = page != nullptr;
    if (length > bdf_max_file_bytes) {
        error->line = 1;
        error->message = "longer than the " + std::to_string(bdf_max_file_bytes >> 20) +
                         " MB a BDF font is read to";
        return false;
    }
    header_values header;
    if (!read_header(state, header) || !read_glyphs(state, *font, header)) {
        return false;
    }
    // Where the properties leave the line's extent out, the font's box says
    // how far its glyphs reach above and below the baseline.
    font->ascent = header.have_ascent ? header.ascent : header.box[1] + header.box[3];
    font->descent = header.have_descent ? header.descent : -header.box[3];
    return true;
}
