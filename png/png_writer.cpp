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
// zlib does the deflate and the CRC-32. A picture of a few KB of rows, as
// the sheet's 8 KB, is written once to a file, and zlib is set up small
// (level 1, a window of 1 KB, memLevel 5): its rows repeat the row above or
// run on in one byte, which the quickest matching finds, and a larger set-up
// would take longer to clear its tables than to pack the rows. A picture of
// tens of KB of rows, as a chart's 34 KB or a text proof's 17 KB, gets a
// window and a hash table of 8 K entries (window bits 13, memLevel 6): with
// a window of 1 KB, zlib would move the window and rework its tables every
// KB, which takes longer than the matching itself. A larger picture, as the
// kitty picture's 347 KB at 1920x1440, goes to a terminal or is posted:
// there zlib's own defaults pack it to less than half the bytes, in less
// time than sending those would take.
//
// Every row goes unfiltered (filter type 0). On rows of packed bits the
// differences that the other filters take mix neighbouring pixels into bytes
// that repeat less, and the file comes out larger; a row that repeats the
// one above is found by the deflate's matching as well as by the Up filter.
#include "png/png_writer.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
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

struct deflate_settings {
    int level;
    int window_bits;
    int memory_level;
};
// The settings for the rows of a picture, by their bytes at most.
struct settings_up_to {
    std::size_t rows_bytes;
    deflate_settings settings;
};
constexpr settings_up_to settings_by_size[] = {
    {16 * 1024, {1, 10, 5}}, // the sheet's 8 KB
    {64 * 1024, {1, 13, 6}}, // a chart's, a text proof's
    {SIZE_MAX, {6, 15, 8}},  // zlib's defaults
};
// The rows handed to zlib at once, at most: the sheet's 8 KB in one, a
// chart's 34 KB in three, a large picture's in a few dozen. A batch much
// larger than zlib's window would only be more fresh pages to fault in.
constexpr std::size_t rows_batch_bytes = 16 * 1024;
// What the stream first has room for at the file's end; it doubles when the
// stream needs more. The sheet's stream is 1 to 2 KB.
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

void open_row_stream(row_stream& stream, std::size_t rows_bytes) {
    const settings_up_to* size = settings_by_size;
    while (rows_bytes > size->rows_bytes) {
        ++size;
    }
    deflate_settings settings = size->settings;
    // With these settings, the only failure is memory.
    if (deflateInit2(&stream.zlib, settings.level, Z_DEFLATED, settings.window_bits,
                     settings.memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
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
// IDAT chunk's data at the end of the file. The rows go to zlib a batch at a
// time: fed a row at a time, zlib copies each into its window and looks for
// matches again on every call; fed all at once, a large picture's rows would
// be held whole beside its file.
void append_rows(std::vector<std::uint8_t>& file, frame_view frame, const png_palette& palette,
                 const std::vector<int>& columns, const std::vector<int>& rows) {
    int width = static_cast<int>(columns.size());
    std::size_t row_bytes = 1 + packed_row_bytes(width, palette);
    std::vector<std::uint8_t> row(row_bytes);
    row[0] = filter_none;
    std::size_t batch_bytes = std::min(
        row_bytes * rows.size(), std::max(row_bytes, rows_batch_bytes / row_bytes * row_bytes));
    std::vector<std::uint8_t> batch;
    batch.reserve(batch_bytes);
    // At the frame's own width a frame row is the picture row; otherwise its
    // pixels are picked into `picked` first.
    bool own_width = width == frame.width;
    std::vector<std::uint8_t> picked(own_width ? 0 : columns.size());

    row_stream stream;
    open_row_stream(stream, row_bytes * rows.size());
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
        if (batch.size() + row_bytes > batch_bytes) {
            deflate_onto(stream, batch.data(), batch.size(), Z_NO_FLUSH, file, used);
            batch.clear();
        }
        batch.insert(batch.end(), row.begin(), row.end());
    }
    deflate_onto(stream, batch.data(), batch.size(), Z_FINISH, file, used);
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
