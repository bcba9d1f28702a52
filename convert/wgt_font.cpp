// Writer of the WGT font file "temp.wfn", from the SCI font the reader holds.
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
// written.
#include "convert/wgt_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/le16.h"
#include "convert/sci_font.h"

namespace {

void append_le16(std::vector<std::uint8_t>& image, std::uint16_t value) {
    // Grown in place and then written: g++ 12 at -O3 takes an insert of a
    // two-byte array for an overflow and fails the build.
    std::size_t at = image.size();
    image.resize(at + 2);
    write_le16(image.data() + at, value);
}

// The low 16 bits of a position in the image, as the file's offsets hold it.
// Only an image that is too large to be written ever wraps.
std::uint16_t offset_of(std::size_t position) {
    return static_cast<std::uint16_t>(position & 0xFFFF);
}

// Appends the record of one glyph. The rows are read straight into the image,
// which is zero where the SCI file ends before the bitmap does; there is no
// fixed buffer, so a glyph of any size is converted whole.
void append_glyph_record(std::vector<std::uint8_t>& image, int code) {
    sci_glyph_size size = read_sci_glyph_size(code);
    append_le16(image, static_cast<std::uint16_t>(size.width));
    append_le16(image, static_cast<std::uint16_t>(size.height));
    if (size.width < 1 || size.height < 1) {
        return;
    }
    int row_bytes = row_bytes_for_width(size.width);
    std::size_t rows_at = image.size();
    image.resize(
        rows_at + static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(size.height), 0);
    read_sci_glyph_rows(image.data() + rows_at, row_bytes, size.height);
}

std::string describe_error(const char* action, const char* file_name, int error) {
    return std::string("cannot ") + action + " " + file_name + ": " + std::strerror(error);
}

wgt_write_result fail_write(const char* action, const char* file_name, int error,
                            const std::string& temporary_name) {
    std::remove(temporary_name.c_str());
    return {wgt_write_failed, describe_error(action, file_name, error)};
}

// The mode fopen would give a new file: 0666 less the process's umask. The
// umask can only be read by setting it, so it is put straight back.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes all bytes and closes the stream; false with errno set when either
// fails. The flush is what reports a full disk for buffered bytes. There is no
// fsync: the rename already keeps a killed or crashed run from leaving a
// half-written file, and the file is a scratch copy that any run remakes.
bool write_and_close(std::FILE* stream, const std::uint8_t* bytes, std::size_t count) {
    bool written = std::fwrite(bytes, 1, count, stream) == count;
    int write_error = errno;
    bool flushed = std::fflush(stream) == 0;
    int flush_error = errno;
    bool closed = std::fclose(stream) == 0;
    int close_error = errno;
    if (!written) {
        errno = write_error;
    } else if (!flushed) {
        errno = flush_error;
    } else if (!closed) {
        errno = close_error;
    }
    return written && flushed && closed;
}

// The first pass: the whole image with table_offset left as 0.
bool write_first_pass(int descriptor, const std::vector<std::uint8_t>& image) {
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        int error = errno;
        close(descriptor);
        errno = error;
        return false;
    }
    std::vector<std::uint8_t> first = image;
    write_le16(first.data() + wgt_table_offset_at, 0);
    return write_and_close(stream, first.data(), first.size());
}

// The second pass: reopen the complete file and patch table_offset.
bool write_second_pass(const std::string& temporary_name, const std::vector<std::uint8_t>& image) {
    std::FILE* stream = std::fopen(temporary_name.c_str(), "r+b");
    if (stream == nullptr) {
        return false;
    }
    if (std::fseek(stream, static_cast<long>(wgt_table_offset_at), SEEK_SET) != 0) {
        int error = errno;
        std::fclose(stream);
        errno = error;
        return false;
    }
    return write_and_close(stream, image.data() + wgt_table_offset_at, 2);
}

std::string describe_too_large(const char* file_name, std::size_t size) {
    return std::string(file_name) + " not written: the converted font takes " +
           std::to_string(size) + " bytes, more than the " + std::to_string(wgt_font_max_bytes) +
           " bytes a WGT font file can hold";
}

} // namespace

std::vector<std::uint8_t> build_wgt_image() {
    std::vector<std::uint8_t> image(wgt_magic, wgt_magic + wgt_magic_length);
    append_le16(image, 0); // table_offset, known once the records are in
    std::uint16_t glyph_table[sci_glyph_count];
    for (int code = 0; code < sci_glyph_count; ++code) {
        glyph_table[code] = offset_of(image.size());
        append_glyph_record(image, code);
    }
    std::uint16_t table_offset = offset_of(image.size());
    for (std::uint16_t record_offset : glyph_table) {
        append_le16(image, record_offset);
    }
    write_le16(image.data() + wgt_table_offset_at, table_offset);
    return image;
}

wgt_write_result write_wgt_file(const std::vector<std::uint8_t>& image, const char* file_name) {
    if (image.size() > wgt_font_max_bytes) {
        return {wgt_write_too_large, describe_too_large(file_name, image.size())};
    }
    if (image.size() < wgt_first_record_at) {
        return {wgt_write_failed, std::string(file_name) + " not written: the image is incomplete"};
    }

    // The temporary lies beside the final file, so that the rename stays on
    // one file system and replaces the file in one step: no reader ever sees
    // a half-written file, and an SCI font of the same name was read whole
    // before it goes.
    std::string temporary_name = std::string(file_name) + ".XXXXXX";
    int descriptor = mkstemp(temporary_name.data());
    if (descriptor < 0) {
        return {wgt_write_failed, describe_error("create a temporary file for", file_name, errno)};
    }
    // mkstemp makes the file private; the result should look like any new file.
    if (fchmod(descriptor, new_file_mode()) != 0) {
        int error = errno;
        close(descriptor);
        return fail_write("write", file_name, error, temporary_name);
    }
    if (!write_first_pass(descriptor, image)) {
        return fail_write("write", file_name, errno, temporary_name);
    }
    if (!write_second_pass(temporary_name, image)) {
        return fail_write("write", file_name, errno, temporary_name);
    }
    if (std::rename(temporary_name.c_str(), file_name) != 0) {
        return fail_write("replace", file_name, errno, temporary_name);
    }
    return {wgt_write_ok, ""};
}

wgt_write_result convert_sci_font() {
    std::vector<std::uint8_t> image = build_wgt_image();
    return write_wgt_file(image, wgt_font_file_name);
}
