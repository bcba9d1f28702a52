// Reader of an SCI font resource saved in a file of its own.
//
// The file, all words 16-bit little-endian, offsets from the start of the file:
//
//   offset  size
//   +-------+------+-------------------------------------------------------+
//   | 0     | 1    | marker 0x87                                           |
//   | 1     | 1    | (skipped; 0x00)                                       |
//   | 2     | 2    | (skipped; 0 in every font seen, and written so)       |
//   | 4     | 2    | character count n: 128 for the sheet, 1 to 256 read   |
//   | 6     | 2    | line height                                           |
//   | 8     | 2n   | glyph offsets, one word per code                      |
//   | ...   | ...  | glyphs, anywhere, in any order, possibly shared       |
//   +-------+------+-------------------------------------------------------+
//
// A glyph of code c begins at file position (offset of c + 2) mod 65,536, as
// the offsets count from position 2, where the resource itself begins:
//
//   +--------+---------+--------------------------------------------------+
//   | width  | height  | rows: height x row_bytes bytes, top row first;   |
//   | 1 byte | 1 byte  | row_bytes = ceil(width / 8), bit 7 leftmost      |
//   +--------+---------+--------------------------------------------------+
//
// Only the marker and the count are tested. Offsets and sizes are followed
// as they are, but whatever lies past the end of the file reads as zero, so a
// damaged file gives small or empty glyphs, never a wrong read.
#include "convert/sci_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "common/file_io.h"
#include "common/sci_marker.h"

namespace {

constexpr std::size_t sci_count_at = 4;
constexpr std::size_t sci_line_height_at = 6;
constexpr std::size_t sci_table_at = 8;
constexpr std::size_t sci_position_base = 2; // offsets count from file position 2

// A font's bytes as far as they were read.
struct font_bytes {
    const std::uint8_t* data;
    std::size_t length;
};

// The byte at a position, 0 at or past the end of the file.
int byte_at(font_bytes font, std::size_t position) {
    return position < font.length ? font.data[position] : 0;
}

// The word at a position, its missing bytes 0.
int word_at(font_bytes font, std::size_t position) {
    return byte_at(font, position) | byte_at(font, position + 1) << 8;
}

// Where the glyph of a code begins. Unsigned, so an offset of 0x7FFE or more
// reaches the upper half of a 64 KB file instead of a negative position;
// 0xFFFE and 0xFFFF wrap to 0 and 1. The rows that follow do not wrap: they
// go on past 64 KB.
std::size_t glyph_position(font_bytes font, int code) {
    std::size_t entry =
        static_cast<std::size_t>(word_at(font, sci_table_at + 2 * static_cast<std::size_t>(code)));
    return (entry + sci_position_base) & 0xFFFF;
}

// True when any byte the conversion takes for the glyph, its table entry, its
// two size bytes or its rows, lies at or past the end of the file.
bool glyph_past_end(font_bytes font, int code, std::size_t position, std::size_t rows) {
    return sci_table_at + 2 * static_cast<std::size_t>(code) + 2 > font.length ||
           position + 2 + rows > font.length;
}

// Reads the size of the glyph of code into the font; its rows stay where
// the file has them. Returns where they end.
std::size_t read_glyph(font_bytes bytes, int code, sci_font* font) {
    std::size_t position = glyph_position(bytes, code);
    sci_font_glyph& glyph = font->glyphs[code];
    glyph.width = byte_at(bytes, position);
    glyph.height = byte_at(bytes, position + 1);
    std::size_t rows = static_cast<std::size_t>(row_bytes_for_width(glyph.width)) *
                       static_cast<std::size_t>(glyph.height);
    glyph.rows_at = rows > 0 ? position + 2 : 0;
    glyph.past_end = glyph_past_end(bytes, code, position, rows);
    font->past_end += glyph.past_end ? 1 : 0;
    return glyph.rows_at + rows;
}

// Reads the font in the file's bytes, which become its rows.
sci_read_status read_file_bytes(std::vector<std::uint8_t> file, sci_font* font) {
    *font = sci_font{};
    // The marker, then the count; a line height or table cut off reads as 0.
    if (file.empty() || file[0] != sci_font_marker) {
        return sci_read_bad_marker;
    }
    if (file.size() > sci_max_file_bytes) {
        file.resize(sci_max_file_bytes);
    }
    font_bytes bytes{file.data(), file.size()};
    font->char_count = bytes.length < sci_count_at + 2 ? -1 : word_at(bytes, sci_count_at);
    font->line_height = word_at(bytes, sci_line_height_at);
    if (font->char_count < 1 || font->char_count > sci_max_char_count) {
        return sci_read_bad_count;
    }
    // The rows are the file's bytes, where the glyphs' offsets point, and
    // zero from its end on as far as any glyph reaches: no more than
    // sci_max_file_bytes, however many glyphs share their rows or overlap.
    std::size_t rows_end = bytes.length;
    for (int code = 0; code < font->char_count; ++code) {
        rows_end = std::max(rows_end, read_glyph(bytes, code, font));
    }
    if (rows_end > file.size()) {
        file.reserve(rows_end);
        file.resize(rows_end, 0);
    }
    font->rows = std::move(file);
    return sci_read_ok;
}

} // namespace

sci_read_status read_sci_font(const std::uint8_t* data, std::size_t length, sci_font* font) {
    std::size_t kept = length < sci_max_file_bytes ? length : sci_max_file_bytes;
    return read_file_bytes(std::vector<std::uint8_t>(data, data + kept), font);
}

sci_read_status read_sci_font_descriptor(int descriptor, sci_font* font) {
    std::vector<std::uint8_t> bytes;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        // A file says its length: one block as far as any glyph can reach.
        bytes.resize(std::min(static_cast<std::size_t>(status.st_size), sci_max_file_bytes));
        ssize_t got = read_all(descriptor, bytes.data(), bytes.size());
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    } else if (read_whole_file(descriptor, sci_max_file_bytes, &bytes) != 0) {
        bytes.clear();
    }
    return read_file_bytes(std::move(bytes), font);
}

sci_check_result check_sci_font(sci_read_status read, const sci_font& font) {
    switch (read) {
    case sci_read_ok:
        return font.char_count == sci_glyph_count ? sci_font_ok : sci_font_bad_count;
    case sci_read_bad_marker:
        return sci_font_bad_marker;
    case sci_read_bad_count:
        break;
    }
    return sci_font_bad_count;
}

sci_check_result check_sci_font(const char* path, sci_font* font) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *font = sci_font{};
        return sci_font_missing;
    }
    sci_read_status read = read_sci_font_descriptor(descriptor, font);
    close(descriptor);
    return check_sci_font(read, *font);
}
