// Writer of the WGT font file "temp.wfn", from an SCI font read into a value.
//
// The file, all words 16-bit little-endian, offsets from the start of the file:
//
//   offset        size
//   +-------------+-------+-----------------------------------------------+
//   | 0           | 15    | magic "WGT Font File  " (two spaces, no NUL)  |
//   | 15          | 2     | table_offset                                  |
//   | 17          | ...   | glyph_record of code 0, 1, ... 127,           |
//   |             |       | back to back in code order                    |
//   | table_offset| 256   | glyph_table: 128 words, entry c the offset of |
//   |             |       | the glyph_record of code c                    |
//   +-------------+-------+-----------------------------------------------+
//   The file ends with the table: its size is table_offset + 256.
//
//   glyph_record:
//   +---------+---------+-------------------------------------------------+
//   | width   | height  | rows: height x row_bytes bytes, top row first,  |
//   | 2 bytes | 2 bytes | only when width and height are both at least 1; |
//   |         |         | row_bytes = ceil(width / 8), bit 7 leftmost     |
//   +---------+---------+-------------------------------------------------+
//
// Readers find a record only through table_offset and glyph_table, so every
// offset must fit in 16 bits: a file longer than wgt_font_max_bytes is never
// written, and the converter stops building one as soon as it is known to be.
//
// The file replaces the earlier one in one rename (output/replace_file.cpp),
// so that no reader ever sees it cut short under its name.
#include "convert/wgt_font.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdint>

#include "common/le16.h"
#include "convert/sci_font.h"
#include "output/replace_file.h"

namespace {

// The low 16 bits of a position in the image, as the file's offsets hold it.
// Only an image that is too large to be written ever wraps.
std::uint16_t offset_of(std::size_t position) {
    return static_cast<std::uint16_t>(position & 0xFFFF);
}

// The bytes of a glyph's rows; a glyph 0 wide or 0 high has none.
std::size_t row_bytes_of(const sci_font_glyph& glyph) {
    return static_cast<std::size_t>(row_bytes_for_width(glyph.width)) *
           static_cast<std::size_t>(glyph.height);
}

// Writes the record of one glyph at the image's position at and returns the
// position after it. The rows are those the reader took, zero where the SCI
// file ends before the bitmap does, so a glyph of any size is converted whole.
std::size_t put_glyph_record(std::uint8_t* image, std::size_t at, const sci_font& font, int code) {
    const sci_font_glyph& glyph = font.glyphs[code];
    write_le16(image + at, static_cast<std::uint16_t>(glyph.width));
    write_le16(image + at + 2, static_cast<std::uint16_t>(glyph.height));
    at += 4;
    std::size_t rows = row_bytes_of(glyph);
    if (rows > 0) {
        std::memcpy(image + at, sci_glyph_rows(font, code), rows);
    }
    return at + rows;
}

// Builds the image and returns its whole length. Where that passes limit,
// the file cannot be written, and the image is left empty. The image is
// sized once and filled in place: one allocation, and no check of its room
// at every byte.
std::size_t build_image(const sci_font& font, std::vector<std::uint8_t>& image, std::size_t limit) {
    std::size_t whole = wgt_first_record_at + wgt_table_bytes;
    for (int code = 0; code < sci_glyph_count; ++code) {
        whole += 4 + row_bytes_of(font.glyphs[code]);
    }
    image.clear();
    if (whole > limit) {
        return whole;
    }
    image.resize(whole);
    std::uint8_t* bytes = image.data();
    std::memcpy(bytes, wgt_magic, wgt_magic_length);
    std::size_t at = wgt_first_record_at;
    std::uint16_t glyph_table[sci_glyph_count];
    for (int code = 0; code < sci_glyph_count; ++code) {
        glyph_table[code] = offset_of(at);
        at = put_glyph_record(bytes, at, font, code);
    }
    write_le16(bytes + wgt_table_offset_at, offset_of(at));
    for (std::uint16_t record_offset : glyph_table) {
        write_le16(bytes + at, record_offset);
        at += 2;
    }
    return whole;
}

std::string describe_too_large(const char* file_name, std::size_t size) {
    return std::string(file_name) + " not written: the converted font takes " +
           std::to_string(size) + " bytes, more than the " + std::to_string(wgt_font_max_bytes) +
           " bytes a WGT font file can hold";
}

// The file checks that every write of the image makes, with the rule that
// the image never passes the format's limit.
std::string check_image(const std::vector<std::uint8_t>& image, const char* file_name,
                        wgt_write_status* status) {
    *status = wgt_write_failed;
    if (image.size() > wgt_font_max_bytes) {
        *status = wgt_write_too_large;
        return describe_too_large(file_name, image.size());
    }
    if (image.size() < wgt_first_record_at) {
        return std::string(file_name) + " not written: the image is incomplete";
    }
    return "";
}

// The image in an unnamed memory file, read from its start: the font for the
// sheet where the output itself cannot be read back. -1 with errno set.
int copy_to_memory_file(const std::vector<std::uint8_t>& image) {
    int descriptor = memfd_create("glymmer-font", MFD_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    if (!write_bytes_in_place(descriptor, image) || lseek(descriptor, 0, SEEK_SET) != 0) {
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace

std::vector<std::uint8_t> build_wgt_image(const sci_font& font) {
    std::vector<std::uint8_t> image;
    build_image(font, image, SIZE_MAX);
    return image;
}

wgt_write_result write_wgt_file(const std::vector<std::uint8_t>& image, const char* file_name) {
    wgt_write_status status = wgt_write_ok;
    std::string failure = check_image(image, file_name, &status);
    if (failure.empty()) {
        failure = replace_file(image, file_name, replace_remade);
    }
    if (!failure.empty()) {
        return {status, failure};
    }
    return {wgt_write_ok, ""};
}

wgt_write_result convert_sci_font(const sci_font& font, const char* file_name,
                                  const std::vector<guarded_file>& guarded) {
    std::vector<std::uint8_t> image;
    std::size_t length = build_image(font, image, wgt_font_max_bytes);
    if (length > wgt_font_max_bytes) {
        return {wgt_write_too_large, describe_too_large(file_name, length)};
    }
    wgt_write_status status = wgt_write_ok;
    std::string failure = check_image(image, file_name, &status);
    int kept = -1;
    if (failure.empty()) {
        failure = write_output(image, file_name, converted_font_output, guarded, &kept);
    }
    if (!failure.empty()) {
        return {status, failure};
    }
    if (kept < 0) {
        kept = copy_to_memory_file(image);
        if (kept < 0) {
            return {wgt_write_failed,
                    std::string("cannot keep the converted font: ") + std::strerror(errno)};
        }
    }
    return {wgt_write_ok, "", kept};
}
