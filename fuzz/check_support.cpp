// The readings and the renderer that the fuzz targets' checks share.
#include "fuzz/check_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/wgt_font.h"
#include "fuzz/fuzz_checks.h"
#include "textgfx/display.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

unsigned byte_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at < size ? data[at] : 0;
}

unsigned word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return byte_at(data, size, at) | (byte_at(data, size, at + 1) << 8);
}

std::string describe(const char* what, long long got, long long wanted) {
    return std::string(what) + ": got " + std::to_string(got) + ", wanted " +
           std::to_string(wanted);
}

namespace {

std::filesystem::path scratch_base;

void remove_scratch_dirs() {
    std::error_code error;
    std::filesystem::remove_all(scratch_base, error);
}

} // namespace

// A directory of this process's own for the files that one check writes.
std::filesystem::path scratch_dir(const char* check) {
    static bool made = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glymmer-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch_base = pattern;
        std::atexit(remove_scratch_dirs);
        return true;
    }();
    (void)made;
    std::filesystem::path dir = scratch_base / check;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

// ---- The expected image --------------------------------------------------

// Where each glyph lies in the SCI bytes and how large it is, and the length
// of the image they make. Worked out once per input; the image itself is only
// built when it fits the format.

expected_layout lay_out_expected_image(const std::uint8_t* data, std::size_t size) {
    expected_layout layout;
    std::size_t length = wgt_header_bytes;
    for (int code = 0; code < sci_glyph_count; ++code) {
        // Table bytes past the end of the file read as 0; the glyph lies 2
        // after its offset, modulo 65,536.
        expected_glyph& glyph = layout.glyphs[code];
        unsigned offset = word_at(data, size, 8 + 2 * std::size_t(code));
        glyph.at = (offset + 2) & 0xFFFF;
        glyph.width = byte_at(data, size, glyph.at);
        glyph.height = byte_at(data, size, glyph.at + 1);
        if (glyph.width > 0 && glyph.height > 0) {
            glyph.row_bytes = std::size_t{glyph.height} * ((glyph.width + 7) / 8);
        }
        length += 4 + glyph.row_bytes;
    }
    layout.image_size = length + wgt_table_bytes;
    return layout;
}

void put_word(std::uint8_t* at, std::size_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The image into a buffer that the caller keeps from one input to the next.
// Every byte is written: rows come from the file as far as it reaches and are
// zero beyond it.
void fill_expected_image(const std::uint8_t* data, std::size_t size, const expected_layout& layout,
                         std::vector<std::uint8_t>& image) {
    image.resize(layout.image_size);
    std::uint8_t* out = image.data();
    std::memcpy(out, wgt_magic, wgt_magic_length);
    std::size_t table = layout.image_size - wgt_table_bytes;
    put_word(out + wgt_table_offset_at, table);
    std::size_t record = wgt_header_bytes;
    for (int code = 0; code < sci_glyph_count; ++code) {
        const expected_glyph& glyph = layout.glyphs[code];
        put_word(out + table + 2 * std::size_t(code), record);
        put_word(out + record, glyph.width);
        put_word(out + record + 2, glyph.height);
        std::uint8_t* rows = out + record + 4;
        std::size_t from = glyph.at + 2;
        std::size_t present = from < size ? std::min(glyph.row_bytes, size - from) : 0;
        if (present > 0) {
            std::memcpy(rows, data + from, present);
        }
        std::memset(rows + present, 0, glyph.row_bytes - present);
        record += 4 + glyph.row_bytes;
    }
}

// ---- The converter -------------------------------------------------------

// The structure that every accepted image must have, whatever its input.
std::string check_image_structure(const std::vector<std::uint8_t>& image) {
    std::size_t size = image.size();
    if (size < wgt_header_bytes + wgt_table_bytes) {
        return describe("image shorter than header and table", static_cast<long long>(size),
                        wgt_header_bytes + wgt_table_bytes);
    }
    if (std::memcmp(image.data(), wgt_magic, wgt_magic_length) != 0) {
        return "image does not start with the magic";
    }
    std::size_t table = word_at(image.data(), size, wgt_table_offset_at);
    if (table + wgt_table_bytes != size) {
        return describe("table_offset + 256", static_cast<long long>(table + wgt_table_bytes),
                        static_cast<long long>(size));
    }
    for (int code = 0; code < sci_glyph_count; ++code) {
        std::size_t record = word_at(image.data(), size, table + 2 * code);
        if (record < wgt_header_bytes || record + 4 > table) {
            return "glyph_table entry of code " + std::to_string(code) + " is " +
                   std::to_string(record) + ", outside the records";
        }
        unsigned width = word_at(image.data(), size, record);
        unsigned height = word_at(image.data(), size, record + 2);
        std::size_t rows =
            width > 0 && height > 0 ? std::size_t{height} * ((width + 7) / 8) : std::size_t{0};
        if (width > 255 || height > 255 || record + 4 + rows > table) {
            return "record of code " + std::to_string(code) + " (" + std::to_string(width) + "x" +
                   std::to_string(height) + ") does not fit before the table";
        }
    }
    return {};
}

std::string compare_images(const std::vector<std::uint8_t>& image,
                           const std::vector<std::uint8_t>& expected) {
    if (image == expected) {
        return {};
    }
    std::size_t at = 0;
    while (at < image.size() && at < expected.size() && image[at] == expected[at]) {
        ++at;
    }
    return "image differs from the SCI glyphs at byte " + std::to_string(at) + " (sizes " +
           std::to_string(image.size()) + " and " + std::to_string(expected.size()) + ")";
}

// A font too large for the format must be refused before any file appears.
std::string check_refusal(const std::vector<std::uint8_t>& image) {
    std::filesystem::path dir = scratch_dir("convert");
    std::filesystem::path target = dir / "refused.wfn";
    wgt_write_result result = write_wgt_file(image, target.c_str());
    if (result.status != wgt_write_too_large) {
        return describe("write of an oversized image", result.status, wgt_write_too_large);
    }
    if (result.message.empty()) {
        return "oversized image refused without a message";
    }
    std::error_code error;
    if (!std::filesystem::is_empty(dir, error)) {
        return "oversized image left a file behind";
    }
    return {};
}

// ---- The reference renderer ---------------------------------------------

std::size_t reference_stride(unsigned width) {
    // Up to 72 pixels the row distance is the smallest multiple of 8 bits that
    // holds the width; wider rows lie where the converter put them.
    if (width <= 72) {
        for (unsigned bits = 8; bits < 72; bits += 8) {
            if (width <= bits) {
                return bits / 8;
            }
        }
        return 9;
    }
    return (width + 7) / 8;
}

ref_glyph find_reference_glyph(const ref_font& font, int code) {
    ref_glyph none;
    if (code < 0 || code > 127 || font.length < wgt_header_bytes) {
        return none;
    }
    const std::uint8_t* bytes = font.bytes;
    std::size_t length = font.length;
    std::size_t entry = word_at(bytes, length, wgt_table_offset_at) + 2 * std::size_t(code);
    if (entry + 2 > length) {
        return none;
    }
    std::size_t record = word_at(bytes, length, entry);
    if (record + 4 > length) {
        return none;
    }
    ref_glyph glyph;
    glyph.width = word_at(bytes, length, record);
    glyph.height = word_at(bytes, length, record + 2);
    glyph.rows = record + 4;
    glyph.stride = reference_stride(glyph.width);
    if (glyph.width > 0 && glyph.height > 0 && glyph.rows + glyph.height * glyph.stride > length) {
        return none;
    }
    return glyph;
}

// Draws the glyph pixel by pixel: every pixel of its cell that lies inside
// the clip window takes the colour where its bit is set. The rows and columns
// outside the window are left out before the loop rather than tested pixel by
// pixel. Returns the advance.
unsigned draw_found_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                          const ref_font& font, const ref_glyph& glyph, int code, int x, int y) {
    int first_row = std::max(0, clip.top - y);
    int last_row = std::min(int(glyph.height) - 1, clip.bottom - y);
    int first_column = std::max(0, clip.left - x);
    int last_column = std::min(int(glyph.width) - 1, clip.right - x);
    for (int row = first_row; row <= last_row; ++row) {
        const std::uint8_t* bits = font.bytes == nullptr
                                       ? &rom_font_8x8[8 * code + row]
                                       : font.bytes + glyph.rows + std::size_t(row) * glyph.stride;
        int line = (y + row) * screen_width + x;
        for (int column = first_column; column <= last_column; ++column) {
            if ((bits[column / 8] >> (7 - column % 8)) & 1) {
                frame[line + column] = color;
            }
        }
    }
    return font.bytes == nullptr ? 8 : glyph.width;
}

// The glyph of a code from 0 to 127: the font's, or the 8x8 cell.
ref_glyph glyph_to_draw(const ref_font& font, int code) {
    ref_glyph glyph;
    if (font.bytes == nullptr) {
        glyph.width = 8;
        glyph.height = 8;
        return glyph;
    }
    return find_reference_glyph(font, code);
}

unsigned draw_reference_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                              const ref_font& font, int code, int x, int y) {
    if (code < 0 || code > 255) {
        return 0;
    }
    if (code > 127) {
        return font.bytes == nullptr ? 8 : 0;
    }
    return draw_found_glyph(frame, clip, color, font, glyph_to_draw(font, code), code, x, y);
}

int signed_code(char c) {
    return static_cast<signed char>(c);
}

std::int16_t wrap16(int value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}

std::int16_t draw_reference_text(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                                 const ref_font& font, int x, int y, const char* text) {
    std::int16_t cursor = wrap16(x);
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        unsigned advance =
            draw_reference_glyph(frame, clip, color, font, signed_code(*c), cursor, y);
        cursor = wrap16(cursor + int(advance));
    }
    return cursor;
}

std::uint16_t reference_text_width(const char* text, const ref_font& font) {
    unsigned sum = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        sum += font.bytes == nullptr ? 8 : find_reference_glyph(font, signed_code(*c)).width;
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t reference_text_height(const char* text, const ref_font& font) {
    if (font.bytes == nullptr && text != nullptr) {
        return 8;
    }
    unsigned tallest = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        unsigned height = find_reference_glyph(font, signed_code(*c)).height;
        if (height > tallest) {
            tallest = height;
        }
    }
    return static_cast<std::uint16_t>(tallest);
}

void abort_on_failure(const char* target, const std::string& failure) {
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: check failed: %s\n", target, failure.c_str());
        std::abort();
    }
}
