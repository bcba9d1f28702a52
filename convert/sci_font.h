// Reader of an SCI font resource, as a resource extraction tool saves it in a
// file of its own. The layout is drawn at the top of sci_font.cpp.
//
// Two ways in. The sheet's: the reader holds one 128-character font in
// memory for the whole process; check_sci_font reads and tests it, then the
// WGT writer pulls the glyphs one by one. Every other use: read_sci_font
// reads a font of 1 to 256 characters from bytes into a value the caller
// owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

enum sci_check_result {
    sci_font_ok,         // opened, marker and count right, offsets read
    sci_font_missing,    // the file does not open
    sci_font_bad_marker, // the first byte is not 0x87
    sci_font_bad_count,  // the character count is not 128
};

inline constexpr int sci_glyph_count = 128;

// The most characters a font can have: a character code is one byte.
inline constexpr int sci_max_char_count = 256;

// No glyph reaches past its rows at the last position a glyph can start:
// 65,535, two size bytes, and up to 255 rows of 32 bytes. A reader never
// needs more of a file than this.
inline constexpr std::size_t sci_max_file_bytes = 0xFFFF + 2 + 255 * 32;

// The 128 glyph offsets, valid from a sci_font_ok result on. Entries that a
// file too short for the whole table did not reach are 0.
extern std::uint16_t sci_glyph_offsets[sci_glyph_count];

// Reads the file at the path into memory, as far as any glyph can reach, and
// tests it. The file is closed again before the check returns.
sci_check_result check_sci_font(const char* path);

// The same on a file that the caller opened and still owns, read from its
// current position; the descriptor stays open.
sci_check_result check_sci_descriptor(int descriptor);

// The same test on a font already held in memory, such as one taken from a
// game's resource archive: the bytes as an extraction tool saves them, 0x87
// 0x00 and then the resource. They are copied as far as any glyph can reach.
sci_check_result check_sci_bytes(const std::uint8_t* bytes, std::size_t length);

// The character count and line height that open a font of any size, from the
// bytes of a file as an extraction tool saves it. False when the bytes are
// too short to hold them or do not begin with the marker 0x87.
struct sci_font_header {
    int char_count;
    int line_height;
};
bool read_sci_font_header(const std::uint8_t* bytes, std::size_t length, sci_font_header* header);

// The same test on a stream that is already open (a file or a memory stream),
// read into memory the same way and then closed. Used by the tests and
// fuzzers.
sci_check_result check_sci_stream(std::FILE* stream);

// How many of the 128 glyphs of the font held reach past the end of its file:
// those whose entry in the offsets table, either size byte, or any row byte
// lies at or past the end. Such a font still converts, those glyphs empty or
// cut, so the user is told. 0 when no font is held.
int count_glyphs_past_end();

// Forgets the font held, if any. The program never calls it; the tests and
// fuzzers do, to read many fonts in one process.
void close_sci_font();

struct sci_glyph_size {
    int width;  // 0 to 255; 0 where the byte lies past the end of the file
    int height; // 0 to 255; 0 where the byte lies past the end of the file
};

// Finds the glyph of code 0 to 127 and reads its size; the next
// read_sci_glyph_rows starts at the glyph's first bitmap byte.
sci_glyph_size read_sci_glyph_size(int code);

// Copies row_bytes * height bytes from the current position into buffer as
// one block, and moves the position past them. Where the file ends first, the rest of the buffer is
// left as it was.
void read_sci_glyph_rows(std::uint8_t* buffer, int row_bytes, int height);

// Bytes in one bitmap row of a glyph of this width: ceil(width / 8).
inline int row_bytes_for_width(int width) {
    return width <= 0 ? 0 : (width - 1) / 8 + 1;
}

// The character count of the font held, also after a sci_font_bad_count
// result, so that a message can name it; -1 when there is none.
int held_sci_char_count();

// One glyph of a font read into a value.
struct sci_font_glyph {
    int width;           // 0 to 255
    int height;          // 0 to 255
    std::size_t rows_at; // its rows in sci_font::rows: height x row_bytes_for_width(width) bytes
    // Its table entry, size bytes or rows reach past the end of the bytes;
    // what lay there reads as 0. Counted in sci_font::past_end.
    bool cut_short = false;
};

// A whole font of 1 to 256 characters, as read_sci_font reads it or as the
// SCI writer takes it.
struct sci_font {
    int char_count = 0;  // 1 to 256
    int line_height = 0; // 0 to 65,535, as the header word says
    // How many glyphs reach past the end of the bytes, measured as the
    // sheet's count_glyphs_past_end does; their missing bytes read as 0.
    int past_end = 0;
    // Codes from char_count on are 0 by 0 with no rows.
    sci_font_glyph glyphs[sci_max_char_count] = {};
    // The bitmap rows of every glyph, top row first, bit 7 leftmost.
    std::vector<std::uint8_t> rows;
};

enum sci_read_status {
    sci_read_ok,
    sci_read_bad_marker, // empty, or no 0x87 first
    sci_read_bad_count,  // no character count, or one of 0 or over 256
};

// Reads the font in the bytes (0x87 0x00, then the resource) into font, the
// same way the sheet's reader reads it: the marker and the count tested,
// offsets followed as they are, bytes past the end read as 0 and the glyphs
// they cut counted in past_end.
sci_read_status read_sci_font(const std::uint8_t* bytes, std::size_t length, sci_font* font);
