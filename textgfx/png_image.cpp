// The frame as a PNG file's bytes.
//
// The sheet is long runs of one or two colours. As an indexed picture of 1
// bit a pixel it is 8 KB before deflating, and the deflate is the program's
// own (deflate_stream.h): the libraries weighed (zlib, libdeflate) pack it no
// smaller and take two to three times as long in a run, in setting up
// tables of fresh pages for 8 KB of input or in instructions.
//
// Every row goes unfiltered (filter type 0). On rows of packed bits the
// differences that the other filters take mix neighbouring pixels into bytes
// that repeat less, and the file comes out 10 to 25% larger; a row that
// repeats the one above is found by the deflate's matching as well as by the
// Up filter.
#include "textgfx/png_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/be32.h"
#include "common/le64.h"
#include "textgfx/deflate_stream.h"
#include "textgfx/display/pixel_layout.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/screen.h"

namespace {

// The frame's 8 KB of rows are packed with the quick effort: one picture
// written to a file, where every instruction and fresh page counts and the
// thorough effort would make the file 0.5% smaller in four times the time.
// From a bigger picture on, as the kitty picture's at 1920x1440 (347 KB of
// rows), the stream is what goes to the terminal, and the thorough effort
// packs it to 88% of the quick one's size.
constexpr std::size_t small_picture_rows = 64 * 1024;

// PNG's limit on a side is 2^31 - 1; a picture this program makes is at most
// twelve times the frame (pixel_layout.cpp), far below this one, which keeps
// every size below in range of int and std::size_t arithmetic.
constexpr int largest_side = 1 << 16;

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t color_type_indexed = 3;
constexpr std::uint8_t filter_none = 0;
constexpr std::size_t chunk_overhead = 12; // length, type, CRC

// The colours the picture shows, in the order of their VGA indices, and each
// index's place among them.
struct picture_palette {
    std::array<std::uint8_t, vga_palette_colors> slot_of{};
    std::array<std::uint8_t, vga_palette_colors> index_at{};
    int count = 0;
    int bits = 1; // a pixel: 1, 2, 4 or 8, the fewest that hold `count`
};

constexpr std::uint64_t every_byte(std::uint8_t value) {
    return 0x0101010101010101u * value;
}

// The high bit of each byte of `word` that is zero, and no other bit.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t low_bits = every_byte(0x7F);
    return ~(((word & low_bits) + low_bits) | word | low_bits);
}

constexpr std::uint64_t all_high_bits = every_byte(0x80);

// The high bits of the eight bytes of the word as one byte, byte 0's the
// highest, as PNG wants the first pixel in the high bit: shifted down to
// bit 8i of byte i, the multiplication gathers bit 8i into bit 63-i. No two
// of the shifted bits meet, so nothing carries.
std::uint8_t gather_high_bits(std::uint64_t high_bits) {
    return static_cast<std::uint8_t>(((high_bits >> 7) * 0x8040201008040201u) >> 56);
}

// Whether every pixel of the frame is `first` or `second`, eight at a time:
// the sheet's frame is two colours, and this look costs a sixth of a table
// of all 256.
bool only_two_colors(const std::uint8_t* frame, std::uint8_t first, std::uint8_t second) {
    std::uint64_t first_bytes = every_byte(first);
    std::uint64_t second_bytes = every_byte(second);
    for (int at = 0; at < frame_buffer_bytes; at += 8) {
        std::uint64_t pixels = read_le64(frame + at);
        if ((zero_bytes(pixels ^ first_bytes) | zero_bytes(pixels ^ second_bytes)) !=
            all_high_bits) {
            return false;
        }
    }
    return true;
}

// The palette of the colours marked used, in the order of their indices.
picture_palette palette_of_used(const std::array<bool, vga_palette_colors>& used) {
    picture_palette palette;
    for (int index = 0; index < vga_palette_colors; ++index) {
        if (used[static_cast<std::size_t>(index)]) {
            palette.slot_of[static_cast<std::size_t>(index)] =
                static_cast<std::uint8_t>(palette.count);
            palette.index_at[static_cast<std::size_t>(palette.count)] =
                static_cast<std::uint8_t>(index);
            ++palette.count;
        }
    }
    while ((1 << palette.bits) < palette.count) {
        palette.bits *= 2;
    }
    return palette;
}

// The colours of the whole frame. A picture scaled below the frame's size
// may leave some of them out; their palette entries are then unused.
picture_palette palette_of(const std::uint8_t* frame) {
    std::array<bool, vga_palette_colors> used{};
    std::uint8_t other = frame[0];
    for (int at = 1; at < frame_buffer_bytes && other == frame[0]; ++at) {
        other = frame[at];
    }
    if (only_two_colors(frame, frame[0], other)) {
        used[frame[0]] = true;
        used[other] = true;
    } else {
        for (int at = 0; at < frame_buffer_bytes; ++at) {
            used[frame[at]] = true;
        }
    }
    return palette_of_used(used);
}

// The colours of a picture of any size, every pixel looked at.
picture_palette palette_of(frame_view frame) {
    std::array<bool, vga_palette_colors> used{};
    std::size_t count =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    for (std::size_t at = 0; at < count; ++at) {
        used[frame.pixels[at]] = true;
    }
    return palette_of_used(used);
}

// One row of `width` pixels (palette indices) packed at 1 bit a pixel, eight
// pixels a byte: 1 where the pixel is `second`, the colour of slot 1.
void pack_two_color_row(const std::uint8_t* pixels, std::size_t width, std::uint8_t second,
                        std::uint8_t* out) {
    std::uint64_t second_bytes = every_byte(second);
    std::size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        *out++ = gather_high_bits(zero_bytes(read_le64(pixels + x) ^ second_bytes));
    }
    if (x < width) {
        unsigned bits = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            bits = (bits << 1) | (x + i < width && pixels[x + i] == second ? 1u : 0u);
        }
        *out = static_cast<std::uint8_t>(bits);
    }
}

// One row at 1, 2, 4 or 8 bits a pixel, the high bits first, padded with 0.
void pack_row(const std::uint8_t* pixels, std::size_t width, const picture_palette& palette,
              std::uint8_t* out) {
    if (palette.count < 2) {
        return; // every pixel slot 0, as the row already is
    }
    if (palette.bits == 1) {
        pack_two_color_row(pixels, width, palette.index_at[1], out);
        return;
    }
    int pixels_per_byte = 8 / palette.bits;
    int in_byte = 0;
    unsigned bits = 0;
    for (std::size_t x = 0; x < width; ++x) {
        bits = (bits << palette.bits) | palette.slot_of[pixels[x]];
        if (++in_byte == pixels_per_byte) {
            *out++ = static_cast<std::uint8_t>(bits);
            bits = 0;
            in_byte = 0;
        }
    }
    if (in_byte > 0) {
        *out = static_cast<std::uint8_t>(bits << (palette.bits * (pixels_per_byte - in_byte)));
    }
}

// The picture's rows as PNG filters them: a filter type byte, then the packed
// pixels of the row.
std::vector<std::uint8_t> packed_rows(frame_view frame, const picture_palette& palette,
                                      const std::vector<int>& columns,
                                      const std::vector<int>& rows) {
    std::size_t width = columns.size();
    std::size_t row_bytes = 1 + (width * static_cast<std::size_t>(palette.bits) + 7) / 8;
    std::vector<std::uint8_t> packed(row_bytes * rows.size(), 0);
    // At the frame's own width a frame row is the picture row; otherwise its
    // pixels are picked into `scaled` first. The 7 bytes more let the packing
    // read whole words at the end of the row.
    bool own_width = width == static_cast<std::size_t>(frame.width);
    std::vector<std::uint8_t> scaled(own_width ? 0 : width + 7);
    int previous_row = -1;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        std::uint8_t* out = packed.data() + row_bytes * y;
        if (rows[y] == previous_row) {
            // A frame row shown on several picture rows: the same bytes.
            std::memcpy(out, out - row_bytes, row_bytes);
            continue;
        }
        previous_row = rows[y];
        const std::uint8_t* pixels = frame.pixels + static_cast<std::size_t>(rows[y]) *
                                                        static_cast<std::size_t>(frame.width);
        if (!own_width) {
            for (std::size_t x = 0; x < width; ++x) {
                scaled[x] = pixels[columns[x]];
            }
            pixels = scaled.data();
        }
        out[0] = filter_none;
        pack_row(pixels, width, palette, out + 1);
    }
    return packed;
}

void append_chunk(std::vector<std::uint8_t>& file, const char (&type)[5], const std::uint8_t* data,
                  std::size_t size) {
    std::size_t start = file.size();
    file.resize(start + chunk_overhead + size);
    std::uint8_t* chunk = file.data() + start;
    write_be32(chunk, static_cast<std::uint32_t>(size));
    std::memcpy(chunk + 4, type, 4);
    if (size > 0) {
        std::memcpy(chunk + 8, data, size);
    }
    // The CRC covers the type and the data.
    write_be32(chunk + 8 + size, crc32_of(0, chunk + 4, 4 + size));
}

#if defined(__SSE2__)
// Each byte with its bits in the opposite order.
constexpr std::array<std::uint8_t, 256> reversed_bits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            reversed |= ((byte >> bit) & 1) << (7 - bit);
        }
        table[byte] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();
#endif

// The frame at its own size when it shows one or two colours, the sheet's
// case, packed at 1 bit a pixel in the same pass that checks its colours:
// false where a third colour turns up.
bool pack_two_color_frame(const std::uint8_t* frame, picture_palette& palette,
                          std::vector<std::uint8_t>& packed) {
    std::uint8_t first = frame[0];
    std::uint8_t other = first;
    for (int at = 1; at < frame_buffer_bytes && other == first; ++at) {
        other = frame[at];
    }
    std::uint8_t low = std::min(first, other);
    std::uint8_t high = std::max(first, other);
    palette.index_at[0] = low;
    palette.index_at[1] = high;
    palette.count = low == high ? 1 : 2;
    palette.bits = 1;
    static_assert(screen_width % 16 == 0, "a frame row is whole groups of 16 pixels");
    // Of one colour, every pixel is slot 0.
    constexpr std::size_t row_bytes = 1 + screen_width / 8;
    packed.resize(row_bytes * screen_height);
    std::uint8_t* out = packed.data();
#if defined(__SSE2__)
    // Sixteen pixels at a time: a byte compare gives each pixel's byte as all
    // ones or zeros, and their top bits, gathered, are the pixels' bits with
    // pixel i in bit i, which PNG wants the other way round in each byte.
    __m128i low_pixels = _mm_set1_epi8(static_cast<char>(low));
    __m128i high_pixels = _mm_set1_epi8(static_cast<char>(high));
    unsigned slot_one_bits = palette.count == 2 ? 0xFFFF : 0;
    for (const std::uint8_t* row = frame; row < frame + frame_buffer_bytes; row += screen_width) {
        *out++ = filter_none;
        for (int x = 0; x < screen_width; x += 16) {
            __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i is_high = _mm_cmpeq_epi8(pixels, high_pixels);
            __m128i is_low = _mm_cmpeq_epi8(pixels, low_pixels);
            if (_mm_movemask_epi8(_mm_or_si128(is_high, is_low)) != 0xFFFF) {
                return false;
            }
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(is_high)) & slot_one_bits;
            *out++ = reversed_bits[bits & 0xFF];
            *out++ = reversed_bits[bits >> 8];
        }
    }
#else
    std::uint64_t low_bytes = every_byte(low);
    std::uint64_t high_bytes = every_byte(high);
    std::uint64_t slot_one = palette.count == 2 ? ~std::uint64_t{0} : 0;
    for (const std::uint8_t* row = frame; row < frame + frame_buffer_bytes; row += screen_width) {
        *out++ = filter_none;
        for (int x = 0; x < screen_width; x += 8) {
            std::uint64_t pixels = read_le64(row + x);
            std::uint64_t is_high = zero_bytes(pixels ^ high_bytes);
            if ((is_high | zero_bytes(pixels ^ low_bytes)) != all_high_bits) {
                return false;
            }
            *out++ = gather_high_bits(is_high & slot_one);
        }
    }
#endif
    return true;
}

// The PNG file of the packed rows.
std::vector<std::uint8_t> png_file(const picture_palette& palette,
                                   const std::vector<std::uint8_t>& packed, std::size_t width,
                                   std::size_t height) {
    std::size_t row_bytes = 1 + (width * static_cast<std::size_t>(palette.bits) + 7) / 8;
    std::vector<std::uint8_t> stream = deflate_zlib_stream(
        packed.data(), packed.size(), row_bytes,
        packed.size() <= small_picture_rows ? deflate_effort::quick : deflate_effort::thorough);

    std::uint8_t header[13];
    write_be32(header, static_cast<std::uint32_t>(width));
    write_be32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = static_cast<std::uint8_t>(palette.bits);
    header[9] = color_type_indexed;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, the only method
    header[12] = 0; // not interlaced

    std::uint8_t colors[3 * vga_palette_colors];
    for (int slot = 0; slot < palette.count; ++slot) {
        rgb_color color = vga_palette_color(palette.index_at[static_cast<std::size_t>(slot)]);
        colors[3 * slot] = color.red;
        colors[3 * slot + 1] = color.green;
        colors[3 * slot + 2] = color.blue;
    }

    std::vector<std::uint8_t> file(std::begin(png_signature), std::end(png_signature));
    file.reserve(sizeof png_signature + 4 * chunk_overhead + sizeof header +
                 3 * static_cast<std::size_t>(palette.count) + stream.size());
    append_chunk(file, "IHDR", header, sizeof header);
    append_chunk(file, "PLTE", colors, 3 * static_cast<std::size_t>(palette.count));
    append_chunk(file, "IDAT", stream.data(), stream.size());
    append_chunk(file, "IEND", nullptr, 0);
    return file;
}

} // namespace

std::vector<std::uint8_t> encode_frame_png(const std::uint8_t* frame) {
    picture_palette palette;
    std::vector<std::uint8_t> packed;
    if (pack_two_color_frame(frame, palette, packed)) {
        return png_file(palette, packed, screen_width, screen_height);
    }
    return encode_picture_png(frame, screen_width, screen_height);
}

std::vector<std::uint8_t> encode_picture_png(const std::uint8_t* frame, int width, int height) {
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) {
        return {};
    }
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] = frame_column_at(x, width);
    }
    std::vector<int> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = frame_row_at(y, height);
    }
    picture_palette palette = palette_of(frame);
    return png_file(
        palette,
        packed_rows(frame_view{frame, screen_width, screen_height}, palette, columns, rows),
        static_cast<std::size_t>(width), static_cast<std::size_t>(height));
}

std::vector<std::uint8_t> encode_view_png(frame_view frame) {
    if (frame.width == screen_width && frame.height == screen_height) {
        return encode_frame_png(frame.pixels);
    }
    if (frame.width <= 0 || frame.height <= 0 || frame.width > largest_side ||
        frame.height > largest_side) {
        return {};
    }
    std::vector<int> columns(static_cast<std::size_t>(frame.width));
    for (int x = 0; x < frame.width; ++x) {
        columns[static_cast<std::size_t>(x)] = x;
    }
    std::vector<int> rows(static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        rows[static_cast<std::size_t>(y)] = y;
    }
    picture_palette palette = palette_of(frame);
    return png_file(palette, packed_rows(frame, palette, columns, rows),
                    static_cast<std::size_t>(frame.width), static_cast<std::size_t>(frame.height));
}
