// The PNG file: the signature, then chunks, each its data's length, its type,
// its data and the CRC-32 of the type and the data; the integers 32 bits
// big-endian:
//
//   IHDR  width, height; bit depth (1, 2, 4, 8), colour type 3 (indexed),
//         compression 0 (deflate), filter method 0, interlace 0 (none)
//   PLTE  red, green, blue: one byte each, for each palette entry
//   IDAT  the rows as a zlib stream: each row a filter type byte, then its
//         packed pixels
//   IEND  nothing
//
// zlib does the deflate and the CRC-32, set up small: the rows of these
// pictures repeat the row above or run on in one byte, which a window of
// 1 KB and its quickest matching find, and the sheet's 8 KB of rows are
// packed in about the time a larger set-up takes to clear its tables.
//
// Every row goes unfiltered (filter type 0). On rows of packed bits the
// differences that the other filters take mix neighbouring pixels into bytes
// that repeat less, and the file comes out larger; a row that repeats the
// one above is found by the deflate's matching as well as by the Up filter.
#include "png/png_writer.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/be32.h"
#include "png/png_palette.h"
#include "png/png_scaling.h"

namespace {

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t color_type_indexed = 3;
constexpr std::uint8_t filter_none = 0;
constexpr std::size_t chunk_head_bytes = 8; // length, type
constexpr std::size_t header_bytes = 13;

constexpr int deflate_level = 1;
constexpr int deflate_window_bits = 10;
constexpr int deflate_memory_level = 5;
// What the stream first has room for at the file's end; it doubles when the
// stream needs more. The sheet's stream is under 1 KB.
constexpr std::size_t first_stream_room = 4096;

bool frame_fits(frame_view frame) {
    return frame.pixels != nullptr && frame.width >= 1 && frame.height >= 1 &&
           frame.width <= png_largest_side && frame.height <= png_largest_side;
}

// A chunk's length and type at the end of the file; its data follows, and
// end_chunk closes it. Returns where the chunk begins.
std::size_t begin_chunk(std::vector<std::uint8_t>& file, const char (&type)[5]) {
    std::size_t start = file.size();
    file.resize(start + chunk_head_bytes);
    std::memcpy(file.data() + start + 4, type, 4);
    return start;
}

// The length of the data since begin_chunk, and the CRC.
void end_chunk(std::vector<std::uint8_t>& file, std::size_t start) {
    std::size_t data_bytes = file.size() - start - chunk_head_bytes;
    write_be32(file.data() + start, static_cast<std::uint32_t>(data_bytes));
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32_z(0, file.data() + start + 4, 4 + data_bytes));
    file.resize(file.size() + 4);
    write_be32(file.data() + file.size() - 4, crc);
}

void append_header(std::vector<std::uint8_t>& file, int width, int height,
                   const png_palette& palette) {
    std::size_t start = begin_chunk(file, "IHDR");
    file.resize(start + chunk_head_bytes + header_bytes);
    std::uint8_t* header = file.data() + start + chunk_head_bytes;
    write_be32(header, static_cast<std::uint32_t>(width));
    write_be32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = static_cast<std::uint8_t>(palette.bits);
    header[9] = color_type_indexed;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, the only method
    header[12] = 0; // not interlaced
    end_chunk(file, start);
}

void append_palette(std::vector<std::uint8_t>& file, const png_palette& palette) {
    std::size_t start = begin_chunk(file, "PLTE");
    for (int slot = 0; slot < palette.count; ++slot) {
        rgb_color color = vga_palette_color(palette.index_at[static_cast<std::size_t>(slot)]);
        file.insert(file.end(), {color.red, color.green, color.blue});
    }
    end_chunk(file, start);
}

// zlib's stream state, ended on every way out, an exception's too.
struct row_stream {
    z_stream zlib{};
    bool open = false;
    ~row_stream() {
        if (open) {
            deflateEnd(&zlib);
        }
    }
};

void open_row_stream(row_stream& stream) {
    // With these settings, the only failure is memory.
    if (deflateInit2(&stream.zlib, deflate_level, Z_DEFLATED, deflate_window_bits,
                     deflate_memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    stream.open = true;
}

// The bytes deflated onto file[used...], the file grown as the stream needs;
// flush Z_FINISH ends the stream. file.size() is the room, `used` how much
// of it the chunks fill.
void deflate_onto(row_stream& stream, const std::uint8_t* bytes, std::size_t size, int flush,
                  std::vector<std::uint8_t>& file, std::size_t& used) {
    stream.zlib.next_in = bytes;
    stream.zlib.avail_in = static_cast<uInt>(size);
    for (;;) {
        if (used == file.size()) {
            file.resize(2 * file.size());
        }
        uInt room = static_cast<uInt>(std::min<std::size_t>(file.size() - used, 1u << 30));
        stream.zlib.next_out = file.data() + used;
        stream.zlib.avail_out = room;
        int result = deflate(&stream.zlib, flush);
        used += room - stream.zlib.avail_out;
        bool done = flush == Z_FINISH ? result == Z_STREAM_END
                                      : stream.zlib.avail_in == 0 && stream.zlib.avail_out > 0;
        if (done) {
            return;
        }
    }
}

// The picture's rows, each as its filter type and its packed pixels, as the
// IDAT chunk's data at the end of the file.
void append_rows(std::vector<std::uint8_t>& file, frame_view frame, const png_palette& palette,
                 const std::vector<int>& columns, const std::vector<int>& rows) {
    int width = static_cast<int>(columns.size());
    std::vector<std::uint8_t> row(1 + packed_row_bytes(width, palette));
    row[0] = filter_none;
    // At the frame's own width a frame row is the picture row; otherwise its
    // pixels are picked into `picked` first.
    bool own_width = width == frame.width;
    std::vector<std::uint8_t> picked(own_width ? 0 : columns.size());

    row_stream stream;
    open_row_stream(stream);
    std::size_t used = file.size();
    file.resize(used + first_stream_room);
    int previous_row = -1;
    for (int source_row : rows) {
        // A frame row shown on several picture rows is packed once.
        if (source_row != previous_row) {
            const std::uint8_t* pixels = frame.pixels + static_cast<std::size_t>(source_row) *
                                                            static_cast<std::size_t>(frame.width);
            if (!own_width) {
                for (std::size_t x = 0; x < columns.size(); ++x) {
                    picked[x] = pixels[columns[x]];
                }
                pixels = picked.data();
            }
            pack_row(pixels, width, palette, row.data() + 1);
            previous_row = source_row;
        }
        deflate_onto(stream, row.data(), row.size(), Z_NO_FLUSH, file, used);
    }
    deflate_onto(stream, nullptr, 0, Z_FINISH, file, used);
    file.resize(used);
}

} // namespace

std::vector<std::uint8_t> encode_png(frame_view frame, int scale) {
    if (!frame_fits(frame) || scale < 1 || scale > png_largest_scale) {
        return {};
    }
    return encode_scaled_png(frame, frame.width * scale, frame.height * scale);
}

std::vector<std::uint8_t> encode_scaled_png(frame_view frame, int width, int height) {
    if (!frame_fits(frame) || width <= 0 || height <= 0 || width > png_largest_side ||
        height > png_largest_side) {
        return {};
    }
    std::vector<int> columns = nearest_sources(frame.width, width);
    std::vector<int> rows = nearest_sources(frame.height, height);
    png_palette palette = palette_shown(frame, columns, rows);

    std::vector<std::uint8_t> file(std::begin(png_signature), std::end(png_signature));
    append_header(file, width, height, palette);
    append_palette(file, palette);
    std::size_t data = begin_chunk(file, "IDAT");
    append_rows(file, frame, palette, columns, rows);
    end_chunk(file, data);
    end_chunk(file, begin_chunk(file, "IEND"));
    return file;
}
