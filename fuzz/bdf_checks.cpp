// The BDF checks. The ink is compared as lists of pixels, worked out here
// from the BDF glyphs and the SCI cells alone.
#include "fuzz/bdf_checks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bdf/bdf_read.h"
#include "bdf/bdf_to_sci.h"
#include "bdf/bdf_write.h"
#include "common/code_page.h"
#include "convert/sci_font_write.h"

namespace {

using pixel = std::pair<int, int>; // column, row

bool sci_pixel(const sci_font& font, int code, int column, int row) {
    const sci_font_glyph& glyph = font.glyphs[code];
    if (column < 0 || row < 0 || column >= glyph.width || row >= glyph.height) {
        return false;
    }
    std::size_t at = glyph.rows_at +
                     static_cast<std::size_t>(row * row_bytes_for_width(glyph.width) + column / 8);
    return (font.rows[at] >> (7 - column % 8) & 1) != 0;
}

std::vector<pixel> sci_ink(const sci_font& font, int code) {
    std::vector<pixel> ink;
    for (int row = 0; row < font.glyphs[code].height; ++row) {
        for (int column = 0; column < font.glyphs[code].width; ++column) {
            if (sci_pixel(font, code, column, row)) {
                ink.emplace_back(column, row);
            }
        }
    }
    std::sort(ink.begin(), ink.end());
    return ink;
}

// The glyph's ink as (x from the origin, top edge above the baseline).
std::vector<pixel> bdf_ink(const bdf_font& font, const bdf_glyph& glyph) {
    std::vector<pixel> ink;
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            if (bdf_pixel(font, glyph, column, row)) {
                ink.emplace_back(glyph.x + column, glyph.y + glyph.height - row);
            }
        }
    }
    return ink;
}

std::string name(int code) {
    return "code " + std::to_string(code);
}

} // namespace

std::string compare_bdf_ink(const bdf_font& bdf, const sci_font& sci) {
    int line_top = bdf.ascent;
    for (const bdf_glyph& glyph : bdf.glyphs) {
        if (glyph.encoding >= 0 && glyph.encoding < sci_max_char_count) {
            for (const pixel& ink : bdf_ink(bdf, glyph)) {
                line_top = std::max(line_top, ink.second);
            }
        }
    }
    if (sci.line_height != line_top + bdf.descent) {
        return "line height " + std::to_string(sci.line_height) + ", not " +
               std::to_string(line_top + bdf.descent);
    }
    for (const bdf_glyph& glyph : bdf.glyphs) {
        int code = glyph.encoding;
        if (code < 0 || code >= sci_max_char_count) {
            continue;
        }
        if (code >= sci.char_count) {
            return name(code) + " is past the SCI font's " + std::to_string(sci.char_count);
        }
        std::vector<pixel> ink = bdf_ink(bdf, glyph);
        int left = 0;
        for (const pixel& at : ink) {
            left = std::min(left, at.first);
        }
        for (pixel& at : ink) {
            at = pixel(at.first - left, line_top - at.second);
        }
        std::sort(ink.begin(), ink.end());
        if (ink != sci_ink(sci, code)) {
            return name(code) + ": the SCI cell's ink is not the BDF glyph's";
        }
        if (sci.glyphs[code].width < glyph.dwidth) {
            return name(code) + ": width " + std::to_string(sci.glyphs[code].width) +
                   " below the advance " + std::to_string(glyph.dwidth);
        }
    }
    return {};
}

std::string compare_trimmed_sci(const sci_font& original, const sci_font& copy) {
    if (copy.char_count != original.char_count || copy.line_height != original.line_height) {
        return "count " + std::to_string(copy.char_count) + " and line height " +
               std::to_string(copy.line_height) + ", not " + std::to_string(original.char_count) +
               " and " + std::to_string(original.line_height);
    }
    for (int code = 0; code < original.char_count; ++code) {
        const sci_font_glyph& was = original.glyphs[code];
        const sci_font_glyph& is = copy.glyphs[code];
        if (is.width != was.width) {
            return name(code) + ": advance " + std::to_string(is.width) + ", not " +
                   std::to_string(was.width);
        }
        if (is.height > was.height) {
            return name(code) + ": " + std::to_string(is.height) + " rows, more than " +
                   std::to_string(was.height);
        }
        for (int row = 0; row < was.height; ++row) {
            for (int column = 0; column < was.width; ++column) {
                if (sci_pixel(original, code, column, row) != sci_pixel(copy, code, column, row)) {
                    return name(code) + ": the pixel at column " + std::to_string(column) +
                           ", row " + std::to_string(row) + " differs";
                }
            }
        }
    }
    return {};
}

// The same bytes read as a font of Unicode characters through the DOS code
// page: refused with a message, or made into an SCI font with all the ink of
// the characters the page has, each at its code.
std::string check_through_code_page(const char* text, std::size_t size) {
    static code_page page;
    static bool loaded = [] {
        std::string error;
        return load_code_page(default_code_page, &page, &error);
    }();
    if (!loaded) {
        return "the DOS code page does not load";
    }
    bdf_font bdf;
    bdf_read_error error{0, {}};
    if (!read_bdf_font(text, size, &bdf, &error, &page)) {
        return error.line < 1 || error.message.empty()
                   ? "through CP437: a refusal without a message"
                   : std::string();
    }
    sci_font sci;
    bdf_to_sci_result made = convert_bdf_to_sci(bdf, &sci);
    if (!made.ok) {
        return made.refusal.empty() ? "through CP437: a refusal without a reason" : std::string();
    }
    std::string ink = compare_bdf_ink(bdf, sci);
    return ink.empty() ? ink : "through CP437: " + ink;
}

std::string check_bdf_input(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (std::string failure = check_through_code_page(text, size); !failure.empty()) {
        return failure;
    }
    bdf_font bdf;
    bdf_read_error error{0, {}};
    if (!read_bdf_font(text, size, &bdf, &error)) {
        if (error.line < 1 || error.message.empty()) {
            return "a refusal without a line or a message";
        }
        // The message goes to a terminal: no byte of the file may reach it
        // as a control or as part of a character.
        for (char c : error.message) {
            if (c < 0x20 || c > 0x7E) {
                return "a refusal whose message holds the byte " +
                       std::to_string(static_cast<unsigned char>(c));
            }
        }
        return {};
    }
    sci_font sci;
    bdf_to_sci_result made = convert_bdf_to_sci(bdf, &sci);
    if (!made.ok) {
        return made.refusal.empty() ? "a refusal without a reason" : std::string();
    }
    if (std::string ink = compare_bdf_ink(bdf, sci); !ink.empty()) {
        return "BDF to SCI: " + ink;
    }
    std::vector<std::uint8_t> first = build_sci_font_file(sci);
    sci_font again;
    if (read_sci_font(first.data(), first.size(), &again) != sci_read_ok || again.past_end != 0) {
        return "the SCI font made does not read back whole";
    }
    std::string second_text = write_bdf_font(again, "fuzz");
    bdf_font second_bdf;
    if (!read_bdf_font(second_text.data(), second_text.size(), &second_bdf, &error)) {
        return "the BDF written does not read back: line " + std::to_string(error.line) + ": " +
               error.message;
    }
    sci_font second_sci;
    bdf_to_sci_result remade = convert_bdf_to_sci(second_bdf, &second_sci);
    if (!remade.ok || !remade.notes.empty()) {
        return "the BDF written is " +
               (remade.ok ? "changed on the way back: " + remade.notes[0] : remade.refusal);
    }
    if (build_sci_font_file(second_sci) != first) {
        return "SCI to BDF to SCI does not give the same bytes";
    }
    return {};
}
