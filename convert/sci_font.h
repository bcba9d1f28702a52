// Reader of an SCI font resource, as a resource extraction tool saves it in a
// file of its own. The layout is drawn at the top of sci_font.cpp.
//
// One reader: read_sci_font turns the bytes of a font of 1 to 256 characters
// into a value the caller owns, and everything done with a font takes that
// value: the sheet's check, the WGT writer, the BDF writer, the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The characters of a font the sheet shows and the WGT writer converts.
inline constexpr int sci_glyph_count = 128;

// The most characters a font can have: a character code is one byte.
inline constexpr int sci_max_char_count = 256;

// No glyph reaches past its rows at the last position a glyph can start:
// 65,535, two size bytes, and up to 255 rows of 32 bytes. A reader never
// needs more of a file than this.
inline constexpr std::size_t sci_max_file_bytes = 0xFFFF + 2 + 255 * 32;

// Bytes in one bitmap row of a glyph of this width: ceil(width / 8).
inline int row_bytes_for_width(int width) {
    return width <= 0 ? 0 : (width - 1) / 8 + 1;
}

// One glyph of a font read into a value.
struct sci_font_glyph {
    int width;  // 0 to 255
    int height; // 0 to 255
    // Where its rows begin in sci_font::rows: height x row_bytes_for_width(width)
    // bytes, top row first. Glyphs may share rows.
    std::size_t rows_at;
    // Its table entry, a size byte or a row byte lies at or past the end of
    // the file: the glyph is cut, its missing bytes read as 0.
    bool past_end;
};

// A whole font, as read_sci_font reads it or as the SCI writer takes it.
struct sci_font {
    // 1 to 256. After sci_read_bad_count the count word as the file has it,
    // or -1 when the file ends before it.
    int char_count = 0;
    int line_height = 0; // 0 to 65,535, as the header word says; 0 where the file ends first
    int past_end = 0;    // how many of the glyphs of codes 0 to char_count - 1 are past_end
    // Codes from char_count on are 0 by 0 with no rows.
    sci_font_glyph glyphs[sci_max_char_count] = {};
    // The bitmap rows of every glyph, bit 7 leftmost. As read from a file,
    // the file's own bytes, zero past its end as far as any glyph reaches.
    std::vector<std::uint8_t> rows;
};

// The top row of the glyph of code; the next rows follow it, each
// row_bytes_for_width(width) bytes on.
inline const std::uint8_t* sci_glyph_rows(const sci_font& font, int code) {
    return font.rows.data() + font.glyphs[code].rows_at;
}

enum sci_read_status {
    sci_read_ok,
    sci_read_bad_marker, // empty, or no 0x87 first
    sci_read_bad_count,  // no character count, or one of 0 or over 256
};

// Reads the font in the bytes (0x87 0x00, then the resource) into font: the
// marker and the count tested, offsets followed as they are, bytes past the
// end read as 0 and the glyphs they cut marked past_end. Bytes past
// sci_max_file_bytes are never looked at. After sci_read_bad_count the
// header words are filled in as found, so that a message can name them.
sci_read_status read_sci_font(const std::uint8_t* bytes, std::size_t length, sci_font* font);

// The same for the file a descriptor reads from its current position, as
// far as any glyph can reach; the descriptor stays open. A read error counts
// as an empty file.
sci_read_status read_sci_font_descriptor(int descriptor, sci_font* font);

// The sheet's check: a font it can show has the marker and 128 characters.
enum sci_check_result {
    sci_font_ok,         // opened, marker and count right
    sci_font_missing,    // the file does not open
    sci_font_bad_marker, // the first byte is not 0x87
    sci_font_bad_count,  // the character count is not 128
};

// The check of a font read: read is what read_sci_font said of it.
sci_check_result check_sci_font(sci_read_status read, const sci_font& font);

// Opens the file at the path, reads it into font and checks it.
sci_check_result check_sci_font(const char* path, sci_font* font);
