#include "png/png_palette.h"

#include <cstring>

#include "common/le64.h"

namespace {

// Each source pixel once: a picture larger than the source shows a column
// or a row on several of its own, and the lists are in order.
std::vector<int> each_once(const std::vector<int>& sources) {
    std::vector<int> distinct;
    distinct.reserve(sources.size());
    for (int source : sources) {
        if (distinct.empty() || distinct.back() != source) {
            distinct.push_back(source);
        }
    }
    return distinct;
}

// The pixels that the compiler's vector instructions take at once in the
// loops below: a loop of a fixed count is one it unrolls into them.
constexpr int pixel_block = 64;

// Whether every one of the `count` pixels is `first` or `second`. Most rows
// of these pictures are of the one or two colours found first, and this
// look costs a fraction of marking each pixel's colour.
bool only_two_colors(const std::uint8_t* pixels, std::size_t count, std::uint8_t first,
                     std::uint8_t second) {
    std::uint8_t others = 0;
    std::size_t x = 0;
    for (; x + pixel_block <= count; x += pixel_block) {
        for (int i = 0; i < pixel_block; ++i) {
            others |=
                static_cast<std::uint8_t>((pixels[x + i] != first) & (pixels[x + i] != second));
        }
    }
    for (; x < count; ++x) {
        others |= static_cast<std::uint8_t>((pixels[x] != first) & (pixels[x] != second));
    }
    return others == 0;
}

// A row of two colours at 1 bit a pixel: 1 for `second`. Each pixel becomes
// a byte of 0 or 1, and eight such bytes, read as one word, are gathered into
// one: byte i times 0x8040201008040201 lands in bit 63 - i, the first pixel
// highest as PNG wants it, and no two of the products meet, so nothing
// carries.
void pack_two_color_row(const std::uint8_t* pixels, int width, std::uint8_t second,
                        std::uint8_t* out) {
    int x = 0;
    for (; x + pixel_block <= width; x += pixel_block) {
        std::uint8_t is_second[pixel_block];
        for (int i = 0; i < pixel_block; ++i) {
            is_second[i] = pixels[x + i] == second ? 1 : 0;
        }
        for (int i = 0; i < pixel_block; i += 8) {
            *out++ =
                static_cast<std::uint8_t>((read_le64(is_second + i) * 0x8040201008040201u) >> 56);
        }
    }
    for (; x < width; x += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i) {
            byte = (byte << 1) | (x + i < width && pixels[x + i] == second ? 1u : 0u);
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
}

} // namespace

png_palette palette_shown(frame_view frame, const std::vector<int>& columns,
                          const std::vector<int>& rows) {
    std::vector<int> shown_columns = each_once(columns);
    std::size_t width = shown_columns.size();
    // At the frame's width or more every column shows, and a frame row is
    // looked at where it lies; otherwise the pixels shown are picked first.
    bool every_column = static_cast<int>(width) == frame.width;
    std::vector<std::uint8_t> picked(every_column ? 0 : width);
    // The first two colours found; a row of only those needs no more look.
    std::uint8_t first = frame.pixels[static_cast<std::size_t>(rows[0]) * frame.width +
                                      static_cast<std::size_t>(shown_columns[0])];
    std::uint8_t second = first;
    std::array<bool, vga_palette_colors> used{};
    used[first] = true;
    int used_count = 1;
    for (int row : each_once(rows)) {
        const std::uint8_t* pixels =
            frame.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width);
        if (!every_column) {
            for (std::size_t x = 0; x < width; ++x) {
                picked[x] = pixels[shown_columns[x]];
            }
            pixels = picked.data();
        }
        if (only_two_colors(pixels, width, first, second)) {
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            if (!used[pixels[x]]) {
                used[pixels[x]] = true;
                if (++used_count == 2) {
                    second = pixels[x];
                }
            }
        }
    }
    png_palette palette;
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

std::size_t packed_row_bytes(int width, const png_palette& palette) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(palette.bits) + 7) / 8;
}

void pack_row(const std::uint8_t* pixels, int width, const png_palette& palette,
              std::uint8_t* out) {
    if (palette.count == 1) {
        // Every pixel is entry 0.
        std::memset(out, 0, packed_row_bytes(width, palette));
        return;
    }
    if (palette.count == 2) {
        pack_two_color_row(pixels, width, palette.index_at[1], out);
        return;
    }
    int pixels_a_byte = 8 / palette.bits;
    for (int x = 0; x < width; x += pixels_a_byte) {
        unsigned byte = 0;
        for (int i = 0; i < pixels_a_byte; ++i) {
            unsigned slot = x + i < width ? palette.slot_of[pixels[x + i]] : 0;
            byte = (byte << palette.bits) | slot;
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
}
