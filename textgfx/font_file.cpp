// Loading of a WGT font file whole into memory, and the lookup of one glyph in
// it. The layout, as the writer in convert/wgt_font.cpp lays it down (all
// words 16-bit little-endian, offsets from the start of the file):
//
//   0    15 bytes  magic "WGT Font File  " (never compared)
//   15   word      table_offset
//   ...            glyph records: width word, height word, then, when both
//                  are at least 1, height rows of ceil(width / 8) bytes,
//                  bit 7 the leftmost pixel
//   table_offset   128 words: the offset of the record of each code 0..127
//
// The file is loaded as it is; its offsets are checked only when a glyph is
// looked up, against the length kept beside the bytes.
#include "textgfx/font_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/exit_status.h"
#include "common/file_io.h"
#include "common/le16.h"

namespace {

constexpr std::size_t table_offset_at = 15;
constexpr std::size_t record_header_bytes = 4;
constexpr int glyph_codes = 128;

constexpr glyph_view empty_glyph = {0, 0, nullptr, 1};

// True when count bytes starting at offset lie inside the loaded bytes.
bool lies_inside(const font_image* font, std::size_t offset, std::size_t count) {
    return offset <= font->length && count <= font->length - offset;
}

} // namespace

bool load_font_descriptor(int descriptor, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    // The length is the position of the end; a descriptor that cannot seek
    // (-1) is turned away with the empty file.
    off_t length = lseek(descriptor, 0, SEEK_END);
    if (length < 1 || length > static_cast<off_t>(wgt_font_max_bytes)) {
        return false;
    }
    bytes->resize(static_cast<std::size_t>(length));
    // Read from the start whatever the descriptor's position.
    if (read_all_at(descriptor, bytes->data(), bytes->size(), 0) != length) {
        // A font that changed under the loader is not guessed at: the run
        // ends while the display is still in text mode, so this can be read.
        std::printf("Read Failed.\n");
        std::exit(exit_failed);
    }
    return true;
}

bool load_font_file(const char* file_name, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    int descriptor = open(file_name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    bool loaded = load_font_descriptor(descriptor, bytes);
    close(descriptor);
    return loaded;
}

glyph_view find_glyph(const font_image* font, int code) {
    if (font == nullptr || code < 0 || code >= glyph_codes) {
        return empty_glyph;
    }
    // Each step is checked before it is followed: a file that is not one the
    // writer made may point anywhere, and such a glyph is drawn as nothing.
    if (!lies_inside(font, table_offset_at, 2)) {
        return empty_glyph;
    }
    std::size_t entry_at = read_le16(font->bytes + table_offset_at) + 2 * std::size_t(code);
    if (!lies_inside(font, entry_at, 2)) {
        return empty_glyph;
    }
    std::size_t record_at = read_le16(font->bytes + entry_at);
    if (!lies_inside(font, record_at, record_header_bytes)) {
        return empty_glyph;
    }
    glyph_view glyph;
    glyph.width = read_le16(font->bytes + record_at);
    glyph.height = read_le16(font->bytes + record_at + 2);
    glyph.stride = glyph_stride(glyph.width);
    glyph.rows = nullptr;
    if (glyph.width >= 1 && glyph.height >= 1) {
        std::size_t rows_at = record_at + record_header_bytes;
        if (!lies_inside(font, rows_at, glyph.height * glyph.stride)) {
            return empty_glyph;
        }
        glyph.rows = font->bytes + rows_at;
    }
    return glyph;
}

std::size_t glyph_stride(std::uint16_t width) {
    // The renderer looks for the first whole number of bytes, from 1 to 9,
    // that holds the width, so for widths up to 72 the stride is the
    // ceil(width / 8) bytes that the writer stores, and 1 for width 0. A wider
    // glyph would keep 9 bytes and find only its top row where it lies; it is
    // read with the writer's row length instead.
    if (width <= 8) {
        return 1;
    }
    return (std::size_t(width) + 7) / 8;
}
