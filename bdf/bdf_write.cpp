// Writer of a BDF 2.1 font (a text file, one keyword and its numbers a line)
// from an SCI font:
//
//   STARTFONT 2.1
//   FONT -GLYMMER-<family>-Medium-R-Normal--<px>-<px*10>-72-72-<P|C>-<avg*10>-ISO8859-1
//   SIZE <px> 72 72                    point size at 72 dpi: one point a pixel
//   FONTBOUNDINGBOX <w> <h> <x> <y>    the union of every glyph's BBX
//   STARTPROPERTIES 16
//     FOUNDRY ... CHARSET_ENCODING     the XLFD name's fields, one a line
//     FONT_ASCENT <line height>
//     FONT_DESCENT 0
//   ENDPROPERTIES
//   CHARS <character count>
//   STARTCHAR char<c>                  one for each code c, in code order
//   ENCODING <c>
//   SWIDTH <width * 1000 / px> 0       the advance in thousandths of the size
//   DWIDTH <width> 0                   the advance in pixels: the cell's width
//   BBX <width> <height> 0 <line height - height>
//   BITMAP
//   <ceil(width / 8) bytes in hex>     one line a row, top row first
//   ENDCHAR
//   ENDFONT
//
// SCI has no baseline: a glyph hangs from the top of the line. BDF measures
// up from a baseline, so the baseline is put at the bottom of the line
// (FONT_ASCENT is the line height, FONT_DESCENT 0), and each BBX is the whole
// cell, blank rows and columns included, with its top at the line's top. A
// cell with no pixels (a width or height of 0) has a BBX of 0 by 0 whose
// offset still says where its bottom is, so that its height comes back.
//
// SCI names no character set: a code is the byte the game's text holds.
// ISO8859-1 maps byte c to character c, so an editor shows glyph c in slot c
// and saves it back there. Written through a code page, the font is
// ISO10646-1 instead: each glyph's ENCODING is the Unicode character that the
// page gives its code, STARTCHAR uniXXXX, and a code that the page leaves
// without a character (or whose character a lower code has already) is
// written as ENCODING -1 <code>, which the reader takes back to its code.
#include "bdf/bdf_write.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int resolution = 72;

// The family name: the file's name without its folders, each character that
// an XLFD name cannot hold in a field ('-', '*', '?', ',', '"', spaces and
// control characters) turned into '_'.
std::string family_name(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base == nullptr ? name : base + 1;
    std::string family;
    for (const char* at = base; *at != '\0'; ++at) {
        unsigned char c = static_cast<unsigned char>(*at);
        bool plain = c > ' ' && c < 0x7F && std::strchr("-*?,\"", c) == nullptr;
        family += plain ? static_cast<char>(c) : '_';
    }
    return family.empty() ? "font" : family;
}

bool is_empty(const sci_font_glyph& glyph) {
    return glyph.width == 0 || glyph.height == 0;
}

struct font_metrics {
    int pixel_size;    // the SIZE, at least 1
    int average_width; // in tenths of a pixel, as XLFD counts it
    bool monospaced;
    int box_width, box_height, box_x, box_y;
};

// Every cell's top is the line's top, so the box reaches from there down to
// the lowest cell's bottom.
font_metrics measure(const sci_font& font) {
    font_metrics metrics{font.line_height > 0 ? font.line_height : 1, 0, true, 0, 0, 0, 0};
    long total_width = 0;
    int bottom = font.line_height;
    for (int code = 0; code < font.char_count; ++code) {
        const sci_font_glyph& glyph = font.glyphs[code];
        total_width += glyph.width;
        metrics.monospaced = metrics.monospaced && glyph.width == font.glyphs[0].width;
        if (!is_empty(glyph)) {
            int glyph_bottom = font.line_height - glyph.height;
            bottom = bottom < glyph_bottom ? bottom : glyph_bottom;
            metrics.box_width = metrics.box_width > glyph.width ? metrics.box_width : glyph.width;
        }
    }
    metrics.average_width = static_cast<int>((total_width * 10 + font.char_count / 2) /
                                             (font.char_count > 0 ? font.char_count : 1));
    if (metrics.box_width > 0) {
        metrics.box_height = font.line_height - bottom;
        metrics.box_y = bottom;
    }
    return metrics;
}

void append_line(std::string& text, const char* format, auto... values) {
    char line[256];
    int length = std::snprintf(line, sizeof line, format, values...);
    text.append(line, static_cast<std::size_t>(length < 0 ? 0 : length));
    text += '\n';
}

void append_header(std::string& text, const sci_font& font, const std::string& family,
                   bool unicode) {
    font_metrics metrics = measure(font);
    char spacing = metrics.monospaced ? 'C' : 'P';
    text += "STARTFONT 2.1\n";
    text += "FONT -GLYMMER-" + family + "-Medium-R-Normal--";
    append_line(text, "%d-%d-%d-%d-%c-%d-%s", metrics.pixel_size, metrics.pixel_size * 10,
                resolution, resolution, spacing, metrics.average_width,
                unicode ? "ISO10646-1" : "ISO8859-1");
    append_line(text, "SIZE %d %d %d", metrics.pixel_size, resolution, resolution);
    append_line(text, "FONTBOUNDINGBOX %d %d %d %d", metrics.box_width, metrics.box_height,
                metrics.box_x, metrics.box_y);
    text += "STARTPROPERTIES 16\n";
    text += "FOUNDRY \"GLYMMER\"\n";
    text += "FAMILY_NAME \"" + family + "\"\n";
    text += "WEIGHT_NAME \"Medium\"\nSLANT \"R\"\nSETWIDTH_NAME \"Normal\"\nADD_STYLE_NAME \"\"\n";
    append_line(text, "PIXEL_SIZE %d", metrics.pixel_size);
    append_line(text, "POINT_SIZE %d", metrics.pixel_size * 10);
    append_line(text, "RESOLUTION_X %d\nRESOLUTION_Y %d", resolution, resolution);
    append_line(text, "SPACING \"%c\"", spacing);
    append_line(text, "AVERAGE_WIDTH %d", metrics.average_width);
    text += unicode ? "CHARSET_REGISTRY \"ISO10646\"\n" : "CHARSET_REGISTRY \"ISO8859\"\n";
    text += "CHARSET_ENCODING \"1\"\n";
    append_line(text, "FONT_ASCENT %d", font.line_height);
    text += "FONT_DESCENT 0\nENDPROPERTIES\n";
    append_line(text, "CHARS %d", font.char_count);
}

// The glyph's name and ENCODING: its code, or through a page its character.
void append_encoding(std::string& text, int code, const code_page* page) {
    if (page == nullptr) {
        append_line(text, "STARTCHAR char%d\nENCODING %d", code, code);
        return;
    }
    char32_t character = page->characters[code];
    if (character == no_character || code_for_character(*page, character) != code) {
        append_line(text, "STARTCHAR char%d\nENCODING -1 %d", code, code);
        return;
    }
    unsigned value = static_cast<unsigned>(character);
    append_line(text, "STARTCHAR uni%04X\nENCODING %u", value, value);
}

void append_glyph(std::string& text, const sci_font& font, int code, int pixel_size,
                  const code_page* page) {
    const sci_font_glyph& glyph = font.glyphs[code];
    append_encoding(text, code, page);
    append_line(text, "SWIDTH %d 0", (glyph.width * 1000 + pixel_size / 2) / pixel_size);
    append_line(text, "DWIDTH %d 0", glyph.width);
    bool empty = is_empty(glyph);
    append_line(text, "BBX %d %d 0 %d", empty ? 0 : glyph.width, empty ? 0 : glyph.height,
                font.line_height - glyph.height);
    text += "BITMAP\n";
    if (!empty) {
        static const char hex[] = "0123456789ABCDEF";
        int row_bytes = row_bytes_for_width(glyph.width);
        int used = glyph.width % 8;
        unsigned last_mask = used == 0 ? 0xFFu : (0xFFu << (8 - used)) & 0xFFu;
        for (int row = 0; row < glyph.height; ++row) {
            for (int byte = 0; byte < row_bytes; ++byte) {
                std::size_t at = glyph.rows_at + static_cast<std::size_t>(row * row_bytes + byte);
                unsigned value = at < font.rows.size() ? font.rows[at] : 0;
                // Bits past the width are no pixel; BDF wants them 0.
                value &= byte == row_bytes - 1 ? last_mask : 0xFFu;
                text += hex[value >> 4];
                text += hex[value & 0xF];
            }
            text += '\n';
        }
    }
    text += "ENDCHAR\n";
}

} // namespace

std::string write_bdf_font(const sci_font& font, const char* name, const code_page* page) {
    std::string text;
    append_header(text, font, family_name(name), page != nullptr);
    int pixel_size = font.line_height > 0 ? font.line_height : 1;
    for (int code = 0; code < font.char_count; ++code) {
        append_glyph(text, font, code, pixel_size, page);
    }
    text += "ENDFONT\n";
    return text;
}

std::vector<int> codes_with_padding_bits(const sci_font& font) {
    std::vector<int> codes;
    for (int code = 0; code < font.char_count; ++code) {
        const sci_font_glyph& glyph = font.glyphs[code];
        int used = glyph.width % 8;
        if (glyph.height == 0 || used == 0) {
            continue;
        }
        int row_bytes = row_bytes_for_width(glyph.width);
        unsigned padding = 0xFFu >> used;
        for (int row = 0; row < glyph.height; ++row) {
            std::size_t at = glyph.rows_at + static_cast<std::size_t>((row + 1) * row_bytes - 1);
            if (at < font.rows.size() && (font.rows[at] & padding) != 0) {
                codes.push_back(code);
                break;
            }
        }
    }
    return codes;
}
