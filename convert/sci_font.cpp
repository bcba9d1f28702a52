// Reader of an SCI font resource saved in a file of its own.
//
// The file, all words 16-bit little-endian, offsets from the start of the file:
//
//   offset  size
//   +-------+------+-------------------------------------------------------+
//   | 0     | 1    | marker 0x87                                           |
//   | 1     | 3    | (skipped)                                             |
//   | 4     | 2    | character count, must be 128                          |
//   | 6     | 2    | (skipped)                                             |
//   | 8     | 256  | sci_glyph_offsets[0..127], one word per code          |
//   | ...   | ...  | glyphs, anywhere, in any order, possibly shared       |
//   +-------+------+-------------------------------------------------------+
//
// A glyph of code c begins at file position (sci_glyph_offsets[c] + 2) mod
// 65,536, as the offsets count from position 2:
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

#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/le16.h"

namespace {

constexpr int sci_marker = 0x87;
constexpr int sci_expected_count = 128;
constexpr long sci_skip_after_marker = 3;
constexpr long sci_skip_after_count = 2;
constexpr long sci_position_base = 2; // offsets count from file position 2

// The font being read: opened by the check, kept until the process ends.
std::FILE* sci_stream = nullptr;

// Reads the offsets table. A file too short for the whole table leaves the
// bytes it did not reach as zero, so those entries are 0 rather than what an
// earlier font left behind.
void read_glyph_offsets() {
    std::uint8_t table[2 * sci_glyph_count];
    std::memset(table, 0, sizeof table);
    std::size_t got = std::fread(table, 1, sizeof table, sci_stream);
    (void)got; // a short table is completed with zeros, see above
    for (int code = 0; code < sci_glyph_count; ++code) {
        sci_glyph_offsets[code] = read_le16(table + 2 * code);
    }
}

// A size byte at or past the end of the file counts as 0, so such a glyph is
// written without rows instead of with the width or height -1.
int read_size_byte() {
    int value = std::fgetc(sci_stream);
    return value == EOF ? 0 : value;
}

// No glyph reaches past its rows at the last position a glyph can start:
// 65,535, two size bytes, and up to 255 rows of 32 bytes.
constexpr std::size_t sci_reachable_bytes = 0xFFFF + 2 + 255 * 32;

// The bytes of a stream that cannot seek, as far as any glyph can reach. They
// back the memory stream that the reader then keeps until the process ends.
std::vector<std::uint8_t> sci_stream_copy;

std::FILE* copy_into_memory(std::FILE* stream) {
    sci_stream_copy.assign(sci_reachable_bytes + 1, 0);
    std::size_t got = std::fread(sci_stream_copy.data(), 1, sci_reachable_bytes, stream);
    std::fclose(stream);
    return fmemopen(sci_stream_copy.data(), got, "rb");
}

} // namespace

std::uint16_t sci_glyph_offsets[sci_glyph_count];

sci_check_result check_sci_font(const char* path) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        return sci_font_missing;
    }
    // A FIFO or pipe cannot seek to its glyphs, so its bytes are taken into
    // memory first and read from there like a file's.
    if (std::fseek(stream, 0, SEEK_CUR) != 0) {
        stream = copy_into_memory(stream);
        if (stream == nullptr) {
            return sci_font_missing;
        }
    }
    return check_sci_stream(stream);
}

sci_check_result check_sci_stream(std::FILE* stream) {
    if (sci_stream != nullptr && sci_stream != stream) {
        close_sci_font();
    }
    sci_stream = stream;
    std::memset(sci_glyph_offsets, 0, sizeof sci_glyph_offsets);

    if (std::fgetc(sci_stream) != sci_marker) {
        return sci_font_bad_marker;
    }
    // A seek past the end of a short file succeeds and the word read after it
    // comes up short; a memory stream refuses the seek instead. Either way
    // there is no count, and no table.
    if (std::fseek(sci_stream, sci_skip_after_marker, SEEK_CUR) != 0 ||
        read_le16(sci_stream) != sci_expected_count) {
        return sci_font_bad_count;
    }
    if (std::fseek(sci_stream, sci_skip_after_count, SEEK_CUR) == 0) {
        read_glyph_offsets();
    }
    return sci_font_ok;
}

long sci_font_length() {
    if (sci_stream == nullptr) {
        return 0;
    }
    // Every read seeks to where it starts, so the position need not be kept;
    // it is put back all the same.
    long here = std::ftell(sci_stream);
    long length = 0;
    if (std::fseek(sci_stream, 0, SEEK_END) == 0) {
        length = std::max(std::ftell(sci_stream), 0L);
    }
    if (here >= 0) {
        std::fseek(sci_stream, here, SEEK_SET);
    }
    return length;
}

void close_sci_font() {
    if (sci_stream != nullptr) {
        std::fclose(sci_stream);
        sci_stream = nullptr;
    }
}

sci_glyph_size read_sci_glyph_size(int code) {
    if (sci_stream == nullptr || code < 0 || code >= sci_glyph_count) {
        return {0, 0};
    }
    // Unsigned, so an offset of 0x7FFE or more reaches the upper half of a
    // 64 KB file instead of a negative position; 0xFFFE and 0xFFFF wrap to 0
    // and 1.
    long position = (sci_glyph_offsets[code] + sci_position_base) & 0xFFFF;
    // A stream that cannot seek there (a memory stream refuses positions past
    // its end) has no glyph there either.
    if (std::fseek(sci_stream, position, SEEK_SET) != 0) {
        return {0, 0};
    }
    sci_glyph_size size;
    size.width = read_size_byte();
    size.height = read_size_byte();
    return size;
}

void read_sci_glyph_rows(std::uint8_t* buffer, int row_bytes, int height) {
    if (sci_stream == nullptr || row_bytes <= 0 || height <= 0) {
        return;
    }
    std::size_t wanted = static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height);
    std::size_t got = std::fread(buffer, 1, wanted, sci_stream);
    (void)got; // a bitmap cut by the end of the file keeps the caller's bytes
}
