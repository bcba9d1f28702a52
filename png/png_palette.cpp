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

// The colours that a row is first checked against, at most: most rows of
// these pictures are of the few colours found first (the sheet's two, the
// chart's four), and a row of only those needs no more look.
constexpr int known_colors_max = 4;

// The first colours found, at most known_colors_max; the entries past
// `count` repeat the first, so that a comparison with any entry is sound.
struct known_colors {
    std::array<std::uint8_t, known_colors_max> colors{};
    int count = 0;
};

// Whether every one of the `count` pixels is a known colour. This look
// costs a fraction of marking each pixel's colour.
bool only_known_colors(const std::uint8_t* pixels, std::size_t count, const known_colors& known) {
    const std::uint8_t first = known.colors[0];
    const std::uint8_t second = known.colors[1];
    const std::uint8_t third = known.colors[2];
    const std::uint8_t fourth = known.colors[3];
    std::uint8_t others = 0;
    std::size_t x = 0;
    for (; x + pixel_block <= count; x += pixel_block) {
        for (int i = 0; i < pixel_block; ++i) {
            std::uint8_t pixel = pixels[x + i];
            others |= static_cast<std::uint8_t>((pixel != first) & (pixel != second) &
                                                (pixel != third) & (pixel != fourth));
        }
    }
    for (; x < count; ++x) {
        std::uint8_t pixel = pixels[x];
        others |= static_cast<std::uint8_t>((pixel != first) & (pixel != second) &
                                            (pixel != third) & (pixel != fourth));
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

// A row of three or four colours at 2 bits a pixel. The palette is in the
// order of the VGA indices, so a pixel's entry is the number of palette
// colours below its own: three comparisons that the compiler makes for a
// block of pixels at once, where a look-up in slot_of goes pixel by pixel.
// Four entries then make a byte, the first pixel highest.
void pack_four_color_row(const std::uint8_t* pixels, int width, const png_palette& palette,
                         std::uint8_t* out) {
    // Past the palette's end, a bound that no pixel is above.
    const std::uint8_t above_first = palette.index_at[0];
    const std::uint8_t above_second = palette.index_at[1];
    const std::uint8_t above_third = palette.count > 3 ? palette.index_at[2] : 0xFF;
    int x = 0;
    for (; x + pixel_block <= width; x += pixel_block) {
        std::uint8_t slots[pixel_block];
        for (int i = 0; i < pixel_block; ++i) {
            std::uint8_t pixel = pixels[x + i];
            slots[i] = static_cast<std::uint8_t>((pixel > above_first) + (pixel > above_second) +
                                                 (pixel > above_third));
        }
        for (int i = 0; i < pixel_block; i += 4) {
            *out++ = static_cast<std::uint8_t>(slots[i] << 6 | slots[i + 1] << 4 |
                                               slots[i + 2] << 2 | slots[i + 3]);
        }
    }
    for (; x < width; x += 4) {
        unsigned byte = 0;
        for (int i = 0; i < 4; ++i) {
            byte = (byte << 2) | (x + i < width ? palette.slot_of[pixels[x + i]] : 0u);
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
    std::array<bool, vga_palette_colors> used{};
    std::uint8_t first = frame.pixels[static_cast<std::size_t>(rows[0]) * frame.width +
                                      static_cast<std::size_t>(shown_columns[0])];
    used[first] = true;
    known_colors known;
    known.colors.fill(first);
    known.count = 1;
    for (int row : each_once(rows)) {
        const std::uint8_t* pixels =
            frame.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width);
        if (!every_column) {
            for (std::size_t x = 0; x < width; ++x) {
                picked[x] = pixels[shown_columns[x]];
            }
            pixels = picked.data();
        }
        if (only_known_colors(pixels, width, known)) {
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            if (!used[pixels[x]]) {
                used[pixels[x]] = true;
                if (known.count < known_colors_max) {
                    known.colors[static_cast<std::size_t>(known.count++)] = pixels[x];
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
    if (palette.bits == 2) {
        pack_four_color_row(pixels, width, palette, out);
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
