#include "fuzz/picture_checks.h"

#include <algorithm>
#include <vector>

#include "chart/font_chart.h"
#include "common/code_page.h"
#include "convert/sci_font.h"
#include "proof/text_proof.h"
#include "proof/utf8_text.h"

namespace {

// ---- This file's own reading of the SCI bytes ----------------------------

int byte_of(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at < size ? data[at] : 0;
}

struct ref_glyph {
    int width;
    int height;
    std::size_t rows_at;
};

ref_glyph glyph_at(const std::uint8_t* data, std::size_t size, int code) {
    std::size_t entry = 8 + 2 * static_cast<std::size_t>(code);
    std::size_t at = static_cast<std::size_t>(
                         (byte_of(data, size, entry) | byte_of(data, size, entry + 1) << 8) + 2) &
                     0xFFFF;
    return {byte_of(data, size, at), byte_of(data, size, at + 1), at + 2};
}

bool bit_of(const std::uint8_t* data, std::size_t size, const ref_glyph& glyph, int x, int y) {
    std::size_t row_bytes = static_cast<std::size_t>((glyph.width + 7) / 8);
    return (byte_of(data, size,
                    glyph.rows_at + static_cast<std::size_t>(y) * row_bytes +
                        static_cast<std::size_t>(x / 8)) &
            (0x80 >> (x % 8))) != 0;
}

// The count the font must be read with, or 0 where it must be refused.
int expected_count(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || data[0] != 0x87) {
        return 0;
    }
    int count = data[4] | data[5] << 8;
    return count >= 1 && count <= 256 ? count : 0;
}

std::uint8_t pixel_of(const canvas& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)];
}

std::string chart_fault(const std::uint8_t* data, std::size_t size, const sci_font& font) {
    chart_layout layout = lay_out_chart(font, "font.fuzz");
    canvas picture = draw_font_chart(font, "font.fuzz");
    if (picture.width != layout.width || picture.height != layout.height) {
        return "the chart is not the size of its layout";
    }
    long long ink = 0;
    for (int code = 0; code < font.char_count; ++code) {
        ref_glyph glyph = glyph_at(data, size, code);
        chart_spot spot = chart_spot_of(layout, code);
        if (spot.glyph_x < 1 || spot.glyph_y < 1 || spot.glyph_x + glyph.width >= picture.width ||
            spot.glyph_y + glyph.height >= picture.height) {
            return "code " + std::to_string(code) + ": its cell leaves the chart";
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                bool set = bit_of(data, size, glyph, x, y);
                ink += set ? 1 : 0;
                if ((pixel_of(picture, spot.glyph_x + x, spot.glyph_y + y) == chart_glyph_color) !=
                    set) {
                    return "code " + std::to_string(code) + ": pixel " + std::to_string(x) + "," +
                           std::to_string(y) + " differs";
                }
            }
        }
    }
    if (std::count(picture.pixels.begin(), picture.pixels.end(), chart_glyph_color) != ink) {
        return "pixels of the glyph colour outside the glyphs";
    }
    return {};
}

const code_page& cp437() {
    static const code_page page = [] {
        code_page loaded{};
        std::string error;
        load_code_page(default_code_page, &loaded, &error);
        return loaded;
    }();
    return page;
}

// Whether the font has a glyph for the character under the page, from the
// page's own table of codes.
bool has_glyph(const code_page& page, int count, char32_t character) {
    for (int code = 0; code < count; ++code) {
        if (page.characters[code] == character) {
            return true;
        }
    }
    return false;
}

std::string proof_fault(const sci_font& font, const std::vector<char32_t>& text, int box_width) {
    const code_page& page = cp437();
    text_proof proof = set_text_proof(font, page, text, box_width);
    int lacking = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        bool line_break = text[at] == U'\n' ||
                          (text[at] == U'\r' && at + 1 < text.size() && text[at + 1] == U'\n');
        lacking += !line_break && !has_glyph(page, font.char_count, text[at]) ? 1 : 0;
    }
    int noted = 0;
    for (const proof_note& note : proof.notes) {
        if (note.kind == proof_word_broken) {
            if (box_width <= 0 || note.word_width <= box_width) {
                return "a word noted as broken that fits the box";
            }
        } else {
            ++noted;
        }
    }
    if (noted != lacking) {
        return std::to_string(lacking) + " characters lack a glyph, " + std::to_string(noted) +
               " noted";
    }
    const canvas& picture = proof.picture;
    if (picture.width == 0) {
        long long pixels = static_cast<long long>(proof.needed_width) * proof.needed_height;
        if (proof.needed_width <= proof_max_side && proof.needed_height <= proof_max_side &&
            pixels <= proof_max_pixels) {
            return "a picture within the limits was not made";
        }
        return {};
    }
    if (picture.width != proof.needed_width || picture.height != proof.needed_height) {
        return "the picture is not the size it needs";
    }
    for (std::size_t at = 0; at < picture.pixels.size(); ++at) {
        std::uint8_t color = picture.pixels[at];
        if (color != proof_background && color != proof_ink && color != proof_missing_color) {
            return "a colour that the proof does not use";
        }
        int x = static_cast<int>(at % static_cast<std::size_t>(picture.width));
        int y = static_cast<int>(at / static_cast<std::size_t>(picture.width));
        if ((x < proof_margin || y < proof_margin) && color != proof_background) {
            return "ink in the margin at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return {};
}

} // namespace

std::string check_chart_input(const std::uint8_t* data, std::size_t size) {
    sci_font font;
    std::size_t length = std::min(size, sci_max_file_bytes);
    bool read = read_sci_font(data, length, &font) == sci_read_ok;
    int count = expected_count(data, length);
    if (read != (count > 0)) {
        return read ? "a font read that is none" : "a font refused";
    }
    if (!read) {
        return {};
    }
    if (font.char_count != count) {
        return "the count read differs";
    }
    return chart_fault(data, length, font);
}

std::string check_proof_input(const std::uint8_t* data, std::size_t size) {
    if (size < proof_control_bytes) {
        return {};
    }
    int box_width = (data[0] | data[1] << 8) % 1024;
    std::size_t font_length =
        std::min<std::size_t>(data[2] | data[3] << 8, size - proof_control_bytes);
    const std::uint8_t* font_bytes = data + proof_control_bytes;
    sci_font font;
    if (read_sci_font(font_bytes, font_length, &font) != sci_read_ok) {
        return {};
    }
    const std::uint8_t* text_bytes = font_bytes + font_length;
    std::size_t text_length = size - proof_control_bytes - font_length;
    std::vector<char32_t> text;
    text_position bad{0, 0};
    switch (decode_utf8_text(text_bytes, text_length, &text, &bad)) {
    case utf8_ok:
        break;
    case utf8_invalid:
        return bad.line >= 1 && bad.column >= 1 ? std::string() : "an invalid byte placed nowhere";
    case utf8_no_converter:
        return "iconv cannot decode UTF-8";
    }
    return proof_fault(font, text, box_width);
}
