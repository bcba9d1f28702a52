// Counts the glyphs of an SCI font that reach past the end of its file, from
// the reader's table and sizes and the file's length. The layout is drawn at
// the top of sci_font.cpp.
#include "convert/sci_font_reach.h"

#include "convert/sci_font.h"

namespace {

constexpr long offsets_table_at = 8;
constexpr long offset_bytes = 2;
constexpr long size_bytes = 2;
constexpr long position_base = 2; // offsets count from file position 2

// True when the half-open byte range [from, from + count) does not lie whole
// inside a file of this length.
bool reaches_past(long from, long count, long length) {
    return from + count > length;
}

bool glyph_past_end(int code, long length) {
    if (reaches_past(offsets_table_at + offset_bytes * code, offset_bytes, length)) {
        return true;
    }
    // The same wrap at 64 KB as the reader's, so the count speaks of the
    // bytes that the conversion really read.
    long position = (sci_glyph_offsets[code] + position_base) & 0xFFFF;
    if (reaches_past(position, size_bytes, length)) {
        return true;
    }
    sci_glyph_size size = read_sci_glyph_size(code);
    long rows = static_cast<long>(row_bytes_for_width(size.width)) * size.height;
    return reaches_past(position + size_bytes, rows, length);
}

} // namespace

int count_glyphs_past_end() {
    long length = sci_font_length();
    int count = 0;
    for (int code = 0; code < sci_glyph_count; ++code) {
        if (glyph_past_end(code, length)) {
            ++count;
        }
    }
    return count;
}
