// Reader of an SCI font resource saved in a file of its own.
//
// The file, all words 16-bit little-endian, offsets from the start of the file:
//
//   offset  size
//   +-------+------+-------------------------------------------------------+
//   | 0     | 1    | marker 0x87                                           |
//   | 1     | 1    | (skipped; 0x00)                                       |
//   | 2     | 2    | (skipped; 0 in every font seen, and written so)       |
//   | 4     | 2    | character count: 128 for the sheet, 1 to 256 read     |
//   | 6     | 2    | line height (skipped by the check)                    |
//   | 8     | 2n   | glyph offsets, one word per code (sci_glyph_offsets   |
//   |       |      | for the 128 of the sheet)                             |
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
//
// The file is read into memory once, as far as any glyph can reach, and the
// glyphs are taken from there: one read for the whole font instead of a seek
// and a read for each glyph, and a FIFO or pipe converts as a file does.
#include "convert/sci_font.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/le16.h"

namespace {

constexpr int sci_marker = 0x87;
constexpr int sci_expected_count = 128;
constexpr std::size_t sci_count_at = 4;
constexpr std::size_t sci_line_height_at = 6;
constexpr std::size_t sci_table_at = 8;
constexpr std::size_t sci_position_base = 2; // offsets count from file position 2

// Bytes past sci_max_file_bytes are never looked at, so they are never read.
constexpr std::size_t sci_reachable_bytes = sci_max_file_bytes;

// The font as far as it was read, kept until the process ends or the next
// font.
std::uint8_t sci_bytes[sci_reachable_bytes];
std::size_t sci_length = 0;
bool sci_loaded = false;
// Where read_sci_glyph_rows takes its rows from: just past the size bytes of
// the glyph that read_sci_glyph_size looked up last.
std::size_t sci_rows_at = 0;

// A font's bytes as far as they were read: the held font's, or the bytes a
// caller hands read_sci_font. Both readers go through the helpers below, so a
// glyph is found and measured one way only.
struct font_bytes {
    const std::uint8_t* data;
    std::size_t length;
};

// The byte at a position, 0 at or past the end of the file.
int byte_at(font_bytes font, std::size_t position) {
    return position < font.length ? font.data[position] : 0;
}

int byte_at(std::size_t position) {
    return byte_at(font_bytes{sci_bytes, sci_length}, position);
}

// The table entry of a code, its missing bytes 0.
std::uint16_t table_entry(font_bytes font, int code) {
    std::size_t at = sci_table_at + 2 * static_cast<std::size_t>(code);
    return static_cast<std::uint16_t>(byte_at(font, at) | byte_at(font, at + 1) << 8);
}

// Where a glyph with this table entry begins. Unsigned, so an offset of 0x7FFE
// or more reaches the upper half of a 64 KB file instead of a negative
// position; 0xFFFE and 0xFFFF wrap to 0 and 1. The rows that follow do not
// wrap: they go on past 64 KB.
std::size_t position_of_entry(std::uint16_t entry) {
    return (entry + sci_position_base) & 0xFFFF;
}

std::size_t glyph_position(int code) {
    return position_of_entry(sci_glyph_offsets[code]);
}

// True when any byte the conversion takes for the glyph, its table entry, its
// two size bytes or its rows, lies at or past the end of the file.
bool glyph_past_end(font_bytes font, int code, std::size_t position) {
    if (sci_table_at + 2 * static_cast<std::size_t>(code) + 2 > font.length) {
        return true;
    }
    if (position + 2 > font.length) {
        return true;
    }
    std::size_t rows = static_cast<std::size_t>(row_bytes_for_width(byte_at(font, position))) *
                       static_cast<std::size_t>(byte_at(font, position + 1));
    return position + 2 + rows > font.length;
}

bool glyph_past_end(int code) {
    return glyph_past_end(font_bytes{sci_bytes, sci_length}, code, glyph_position(code));
}

// Reads the descriptor to its end or to the reachable limit, whichever comes
// first. A read error ends the font where it happened.
std::size_t read_all(int descriptor) {
    std::size_t got = 0;
    while (got < sci_reachable_bytes) {
        ssize_t step = read(descriptor, sci_bytes + got, sci_reachable_bytes - got);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    return got;
}

// The test of the bytes now held. A file too short for the whole table
// leaves the entries that it did not reach as 0 rather than what an earlier
// font left behind.
sci_check_result check_held_bytes() {
    sci_loaded = true;
    sci_rows_at = 0;
    std::memset(sci_glyph_offsets, 0, sizeof sci_glyph_offsets);
    if (sci_length < 1 || sci_bytes[0] != sci_marker) {
        return sci_font_bad_marker;
    }
    if (sci_length < sci_count_at + 2 ||
        read_le16(sci_bytes + sci_count_at) != sci_expected_count) {
        return sci_font_bad_count;
    }
    for (int code = 0; code < sci_glyph_count; ++code) {
        sci_glyph_offsets[code] = table_entry(font_bytes{sci_bytes, sci_length}, code);
    }
    return sci_font_ok;
}

} // namespace

std::uint16_t sci_glyph_offsets[sci_glyph_count];

sci_check_result check_sci_font(const char* path) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return sci_font_missing;
    }
    sci_check_result result = check_sci_descriptor(descriptor);
    close(descriptor);
    return result;
}

sci_check_result check_sci_descriptor(int descriptor) {
    sci_length = read_all(descriptor);
    return check_held_bytes();
}

sci_check_result check_sci_bytes(const std::uint8_t* bytes, std::size_t length) {
    sci_length = length < sci_reachable_bytes ? length : sci_reachable_bytes;
    if (sci_length > 0) {
        std::memcpy(sci_bytes, bytes, sci_length);
    }
    return check_held_bytes();
}

bool read_sci_font_header(const std::uint8_t* bytes, std::size_t length, sci_font_header* header) {
    if (length < sci_line_height_at + 2 || bytes[0] != sci_marker) {
        return false;
    }
    header->char_count = read_le16(bytes + sci_count_at);
    header->line_height = read_le16(bytes + sci_line_height_at);
    return true;
}

sci_check_result check_sci_stream(std::FILE* stream) {
    sci_length = std::fread(sci_bytes, 1, sci_reachable_bytes, stream);
    std::fclose(stream);
    return check_held_bytes();
}

void close_sci_font() {
    sci_loaded = false;
    sci_length = 0;
    sci_rows_at = 0;
}

sci_glyph_size read_sci_glyph_size(int code) {
    if (!sci_loaded || code < 0 || code >= sci_glyph_count) {
        return {0, 0};
    }
    std::size_t position = glyph_position(code);
    sci_rows_at = position + 2;
    return {byte_at(position), byte_at(position + 1)};
}

void read_sci_glyph_rows(std::uint8_t* buffer, int row_bytes, int height) {
    if (!sci_loaded || row_bytes <= 0 || height <= 0 || sci_rows_at >= sci_length) {
        return;
    }
    std::size_t wanted = static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height);
    std::size_t held = sci_length - sci_rows_at;
    std::memcpy(buffer, sci_bytes + sci_rows_at, wanted < held ? wanted : held);
    sci_rows_at += wanted;
}

int count_glyphs_past_end() {
    if (!sci_loaded) {
        return 0;
    }
    int count = 0;
    for (int code = 0; code < sci_glyph_count; ++code) {
        count += glyph_past_end(code) ? 1 : 0;
    }
    return count;
}

int held_sci_char_count() {
    if (!sci_loaded || sci_length < sci_count_at + 2 || sci_bytes[0] != sci_marker) {
        return -1;
    }
    return read_le16(sci_bytes + sci_count_at);
}

sci_read_status read_sci_font(const std::uint8_t* data, std::size_t length, sci_font* font) {
    // Judged as the sheet's check judges: the marker, then the count; a
    // line height or table cut off reads as 0.
    if (length < 1 || data[0] != sci_marker) {
        return sci_read_bad_marker;
    }
    if (length < sci_count_at + 2) {
        return sci_read_bad_count;
    }
    int count = read_le16(data + sci_count_at);
    if (count < 1 || count > sci_max_char_count) {
        return sci_read_bad_count;
    }
    // Only as far as any glyph can reach, as the held font is.
    font_bytes bytes{data, length < sci_reachable_bytes ? length : sci_reachable_bytes};
    font->char_count = count;
    font->line_height = byte_at(bytes, sci_line_height_at) | byte_at(bytes, sci_line_height_at + 1)
                                                                 << 8;
    font->past_end = 0;
    font->rows.clear();
    for (int code = 0; code < font->char_count; ++code) {
        std::size_t position = position_of_entry(table_entry(bytes, code));
        sci_font_glyph& glyph = font->glyphs[code];
        glyph.width = byte_at(bytes, position);
        glyph.height = byte_at(bytes, position + 1);
        glyph.rows_at = font->rows.size();
        // At most 255 rows of 32 bytes a glyph, 256 glyphs: 2 MB at worst.
        std::size_t wanted = static_cast<std::size_t>(row_bytes_for_width(glyph.width)) *
                             static_cast<std::size_t>(glyph.height);
        font->rows.resize(glyph.rows_at + wanted, 0);
        std::size_t from = position + 2;
        if (wanted > 0 && from < bytes.length) {
            std::size_t held = bytes.length - from;
            std::memcpy(font->rows.data() + glyph.rows_at, bytes.data + from,
                        wanted < held ? wanted : held);
        }
        font->past_end += glyph_past_end(bytes, code, position) ? 1 : 0;
    }
    for (int code = font->char_count; code < sci_max_char_count; ++code) {
        font->glyphs[code] = sci_font_glyph{0, 0, font->rows.size()};
    }
    return sci_read_ok;
}
