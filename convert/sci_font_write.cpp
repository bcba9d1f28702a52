// Writer of an SCI font file, the reverse of sci_font.cpp's reader, in the
// one layout every font seen so far has:
//
//   offset   size
//   +--------+-------+----------------------------------------------------+
//   | 0      | 1     | marker 0x87                                        |
//   | 1      | 1     | 0x00                                               |
//   | 2      | 2     | 0 (the resource begins here)                       |
//   | 4      | 2     | character count n, 1 to 256                        |
//   | 6      | 2     | line height                                        |
//   | 8      | 2n    | offset of each code's glyph, counted from 2        |
//   | 8 + 2n | ...   | the glyphs of code 0, 1, ... n - 1, back to back   |
//   +--------+-------+----------------------------------------------------+
//
//   glyph:
//   +--------+---------+--------------------------------------------------+
//   | width  | height  | rows: height x ceil(width / 8) bytes, top row    |
//   | 1 byte | 1 byte  | first, bit 7 leftmost, unused low bits 0         |
//   +--------+---------+--------------------------------------------------+
//
// A font read from such a file is written back byte for byte.
#include "convert/sci_font_write.h"

#include "common/le16.h"
#include "common/sci_marker.h"

namespace {

constexpr std::size_t file_header_bytes = 8;
constexpr std::size_t resource_at = 2; // offsets count from here

std::size_t glyph_bytes(const sci_font_glyph& glyph) {
    return 2 + static_cast<std::size_t>(row_bytes_for_width(glyph.width)) *
                   static_cast<std::size_t>(glyph.height);
}

// The bits of a row's last byte that lie inside the width: the rest hold no
// pixel, and are written as 0 whatever the value held.
std::uint8_t last_byte_mask(int width) {
    int used = width % 8;
    return used == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - used));
}

} // namespace

std::size_t sci_font_file_size(const sci_font& font) {
    std::size_t size = file_header_bytes + 2 * static_cast<std::size_t>(font.char_count);
    for (int code = 0; code < font.char_count; ++code) {
        size += glyph_bytes(font.glyphs[code]);
    }
    return size;
}

std::vector<std::uint8_t> build_sci_font_file(const sci_font& font) {
    std::vector<std::uint8_t> file(sci_font_file_size(font), 0);
    file[0] = sci_font_marker;
    write_le16(file.data() + 4, static_cast<std::uint16_t>(font.char_count));
    write_le16(file.data() + 6, static_cast<std::uint16_t>(font.line_height));
    std::size_t at = file_header_bytes + 2 * static_cast<std::size_t>(font.char_count);
    for (int code = 0; code < font.char_count; ++code) {
        const sci_font_glyph& glyph = font.glyphs[code];
        write_le16(file.data() + file_header_bytes + 2 * static_cast<std::size_t>(code),
                   static_cast<std::uint16_t>((at - resource_at) & 0xFFFF));
        file[at] = static_cast<std::uint8_t>(glyph.width);
        file[at + 1] = static_cast<std::uint8_t>(glyph.height);
        int row_bytes = row_bytes_for_width(glyph.width);
        std::uint8_t mask = last_byte_mask(glyph.width);
        for (int row = 0; row < glyph.height; ++row) {
            for (int byte = 0; byte < row_bytes; ++byte) {
                std::size_t from = glyph.rows_at + static_cast<std::size_t>(row * row_bytes + byte);
                std::uint8_t value = from < font.rows.size() ? font.rows[from] : 0;
                file[at + 2 + static_cast<std::size_t>(row * row_bytes + byte)] =
                    byte == row_bytes - 1 ? value & mask : value;
            }
        }
        at += glyph_bytes(glyph);
    }
    return file;
}
