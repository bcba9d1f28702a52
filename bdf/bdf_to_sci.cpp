// A BDF font made into an SCI font.
//
// SCI glyphs hang from the top of the line: a cell has a width, which is
// also the advance, and a height, and its ink starts at the cell's top-left.
// So the line's top is FONT_ASCENT above the baseline, the line's height
// FONT_ASCENT + FONT_DESCENT, and each glyph's cell starts at the line's top
// and the glyph's origin, as wide as its DWIDTH, reaching down to the bottom
// of its BBX. Its ink goes where the BDF puts it. Where SCI cannot hold that
// exactly, these rules apply, and each is named on standard error:
//
// - Codes 256 and above, characters that the code page read through lacks,
//   and glyphs with no code (ENCODING -1), have no place in SCI: the reader
//   leaves them out, and they are named with their number and codes.
// - Ink left of the origin: the glyph moves right until its ink starts at
//   the cell's left, and its cell grows by as much, since an SCI glyph cannot
//   reach back into the one before it.
// - Ink right of the advance: the cell grows to hold it, for the same reason
//   the other way.
// - Ink above the line's top: the line's top goes up to the highest ink, for
//   every glyph alike, so that the glyphs keep their places to each other and
//   the line height grows by as much.
// - A cell wider or taller than 255 pixels, a negative advance, a line of a
//   negative height or over 65,535, no glyph of code 0 to 255, or a file over
//   the 65,535 bytes of an SCI resource: the font is refused.
//
// Codes missing between 0 and the highest one are empty cells.
#include "bdf/bdf_to_sci.h"

#include <algorithm>
#include <cstdio>

#include "convert/sci_font_write.h"

namespace {

constexpr int max_cell_side = 255;

struct ink_extent {
    bool any = false;
    int left = 0;  // the leftmost ink column, from the origin
    int right = 0; // one past the rightmost
    int top = 0;   // one above the highest ink row, from the baseline
};

ink_extent measure_ink(const bdf_font& font, const bdf_glyph& glyph) {
    ink_extent ink;
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            if (!bdf_pixel(font, glyph, column, row)) {
                continue;
            }
            int x = glyph.x + column;
            int top = glyph.y + glyph.height - row;
            if (!ink.any) {
                ink = ink_extent{true, x, x + 1, top};
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x + 1);
            ink.top = std::max(ink.top, top);
        }
    }
    return ink;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The glyphs that SCI can hold, by code; the others, which the reader
// counted, are named in notes.
bool pick_glyphs(const bdf_font& bdf, const bdf_glyph** by_code, bdf_to_sci_result& result) {
    for (const bdf_glyph& glyph : bdf.glyphs) {
        by_code[glyph.encoding] = &glyph;
    }
    if (!bdf.left_out_codes.empty()) {
        std::size_t count = bdf.left_out_codes.size();
        result.notes.push_back(plural(count, "glyph", "glyphs") +
                               (bdf.left_out_are_characters
                                    ? " of characters that the code page lacks left out: "
                                    : " of codes over 255 left out: ") +
                               describe_codes(bdf.left_out_codes, bdf.left_out_are_characters));
    }
    if (bdf.unencoded > 0) {
        result.notes.push_back(plural(static_cast<std::size_t>(bdf.unencoded), "glyph", "glyphs") +
                               " with no code (ENCODING -1) left out");
    }
    for (int code = 0; code < sci_max_char_count; ++code) {
        if (by_code[code] != nullptr) {
            return true;
        }
    }
    result.refusal = "no glyph has a code from 0 to 255";
    return false;
}

// Copies the glyph's ink into its cell, whose left edge lies at cell_left
// from the origin and whose top at line_top above the baseline.
void place_ink(const bdf_font& bdf, const bdf_glyph& glyph, int cell_left, int line_top,
               sci_font& sci, const sci_font_glyph& cell) {
    int row_bytes = row_bytes_for_width(cell.width);
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            if (!bdf_pixel(bdf, glyph, column, row)) {
                continue;
            }
            int x = glyph.x + column - cell_left;
            int y = line_top - (glyph.y + glyph.height - row);
            std::size_t at = cell.rows_at + static_cast<std::size_t>(y * row_bytes + x / 8);
            sci.rows[at] = static_cast<std::uint8_t>(sci.rows[at] | 0x80 >> (x % 8));
        }
    }
}

// A code's character where one prints: the printable ASCII ones, which are
// the same in every code page a game uses. Which letter a code from 0x80 is
// depends on the game's code page, which the code alone does not tell.
// Empty where none prints.
std::string character_of(int code) {
    if (code > 0x20 && code < 0x7F) {
        return std::string(1, static_cast<char>(code));
    }
    return {};
}

// A code in hex, as font editors show it, or a Unicode character by its
// number.
std::string code_name(int code, bool character) {
    char name[16];
    std::snprintf(name, sizeof name, character ? "U+%04X" : "0x%02X", static_cast<unsigned>(code));
    return name;
}

// A run of codes: "0x41 (A)", or "0x41-0x5A (A-Z)", each code's character
// where it prints; Unicode characters by number alone, "U+0100-U+017F".
std::string describe_run(int first, int last, bool characters) {
    std::string one = characters ? "" : character_of(first);
    if (first == last) {
        return code_name(first, characters) + (one.empty() ? "" : " (" + one + ")");
    }
    std::string other = characters ? "" : character_of(last);
    return code_name(first, characters) + "-" + code_name(last, characters) +
           (one.empty() || other.empty() ? "" : " (" + one + "-" + other + ")");
}

struct glyph_plan {
    const bdf_glyph* glyph = nullptr;
    ink_extent ink;
    int left = 0; // the cell's left edge, from the origin
};

} // namespace

std::string describe_codes(std::vector<int> codes, bool characters) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::string text;
    std::size_t runs = 0;
    std::size_t at = 0;
    while (at < codes.size() && runs < 16) {
        std::size_t end = at;
        while (end + 1 < codes.size() && codes[end + 1] == codes[end] + 1) {
            ++end;
        }
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) where a
        // string literal goes before a temporary string.
        if (runs > 0) {
            text += ", ";
        }
        text += describe_run(codes[at], codes[end], characters);
        ++runs;
        at = end + 1;
    }
    if (at < codes.size()) {
        text += ", and " +
                plural(codes.size() - at, characters ? "character" : "code",
                       characters ? "characters" : "codes") +
                " more";
    }
    return text;
}

bdf_to_sci_result convert_bdf_to_sci(const bdf_font& bdf, sci_font* sci) {
    bdf_to_sci_result result{false, {}, {}};
    const bdf_glyph* by_code[sci_max_char_count] = {};
    if (!pick_glyphs(bdf, by_code, result)) {
        return result;
    }
    glyph_plan plans[sci_max_char_count];
    int count = 0;
    int line_top = bdf.ascent;
    std::vector<int> above, moved, widened, negative, oversized;
    for (int code = 0; code < sci_max_char_count; ++code) {
        if (by_code[code] == nullptr) {
            continue;
        }
        glyph_plan& plan = plans[code];
        plan.glyph = by_code[code];
        plan.ink = measure_ink(bdf, *plan.glyph);
        count = code + 1;
        if (plan.ink.any && plan.ink.top > bdf.ascent) {
            above.push_back(code);
            line_top = std::max(line_top, plan.ink.top);
        }
        if (plan.glyph->dwidth < 0) {
            negative.push_back(code);
        }
        if (plan.ink.any && plan.ink.left < 0) {
            moved.push_back(code);
            plan.left = plan.ink.left;
        }
        if (plan.ink.any && plan.ink.right > plan.glyph->dwidth) {
            widened.push_back(code);
        }
    }
    if (!negative.empty()) {
        result.refusal = "a negative advance (DWIDTH), which SCI cannot hold, in codes " +
                         describe_codes(negative);
        return result;
    }
    long line_height = static_cast<long>(line_top) + bdf.descent;
    if (line_height < 0 || line_height > 0xFFFF) {
        result.refusal = "a line " + std::to_string(line_height) +
                         " pixels high (FONT_ASCENT + FONT_DESCENT); SCI holds 0 to 65535";
        return result;
    }
    sci->char_count = count;
    sci->line_height = static_cast<int>(line_height);
    sci->past_end = 0;
    sci->rows.clear();
    for (int code = 0; code < sci_max_char_count; ++code) {
        sci_font_glyph& cell = sci->glyphs[code];
        cell = sci_font_glyph{0, 0, sci->rows.size(), false};
        const glyph_plan& plan = plans[code];
        if (plan.glyph == nullptr) {
            continue;
        }
        int right =
            plan.ink.any ? std::max(plan.glyph->dwidth, plan.ink.right) : plan.glyph->dwidth;
        int width = right - plan.left;
        int height = std::max(0, line_top - plan.glyph->y);
        if (width > max_cell_side || height > max_cell_side) {
            oversized.push_back(code);
            continue;
        }
        cell.width = width;
        cell.height = height;
        sci->rows.resize(cell.rows_at + static_cast<std::size_t>(row_bytes_for_width(width)) *
                                            static_cast<std::size_t>(height),
                         0);
        place_ink(bdf, *plan.glyph, plan.left, line_top, *sci, cell);
    }
    if (!oversized.empty()) {
        result.refusal = "cells over the 255 by 255 pixels an SCI glyph can have, in codes " +
                         describe_codes(oversized);
        return result;
    }
    std::size_t size = sci_font_file_size(*sci);
    if (size > sci_max_resource_bytes + 2) {
        result.refusal = "the SCI font would take " + std::to_string(size - 2) +
                         " bytes; an SCI resource holds at most 65535";
        return result;
    }
    if (!moved.empty()) {
        result.notes.push_back(plural(moved.size(), "glyph", "glyphs") +
                               " moved right, each cell widened by as much, to hold ink left "
                               "of the origin: codes " +
                               describe_codes(moved));
    }
    if (!widened.empty()) {
        result.notes.push_back(plural(widened.size(), "glyph", "glyphs") +
                               " widened to hold ink right of the advance: codes " +
                               describe_codes(widened));
    }
    if (!above.empty()) {
        std::size_t raised = static_cast<std::size_t>(line_top - bdf.ascent);
        result.notes.push_back("the line's top raised by " + plural(raised, "pixel", "pixels") +
                               " above FONT_ASCENT, for the ink of " +
                               plural(above.size(), "glyph", "glyphs") + " above it (codes " +
                               describe_codes(above) + "); the line is " +
                               std::to_string(line_height) + " pixels high");
    }
    result.ok = true;
    return result;
}
