// The PNG pictures, read back by libpng: exactly the frame's colours, for a
// frame of any size, blown up by a scale or scaled to a size, in the fewest
// bits a pixel and a palette of the colours shown; nothing for a frame, a
// scale or a size out of range.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "png/png_writer.h"
#include "support/png_decode.h"
#include "textgfx/display/vga_palette.h"

namespace {

using bytes = std::vector<std::uint8_t>;

struct test_frame {
    int width;
    int height;
    bytes pixels;
    frame_view view() const { return {pixels.data(), width, height}; }
};

// `colors` palette indices from `first` on, spread over the frame so that
// neighbours differ and rows do not repeat; the first pixels show every one
// of them, and the last index sits at the last pixel, so a packing that
// drops a row's end shows.
test_frame frame_of(int width, int height, int colors, int first) {
    test_frame frame{width, height, bytes(static_cast<std::size_t>(width) * height)};
    std::uint32_t state = 77;
    for (std::size_t at = 0; at < frame.pixels.size(); ++at) {
        state = state * 1103515245u + 12345u;
        std::uint32_t color = at < static_cast<std::size_t>(colors)
                                  ? static_cast<std::uint32_t>(at)
                                  : (state >> 16) % static_cast<std::uint32_t>(colors);
        frame.pixels[at] = static_cast<std::uint8_t>(first + static_cast<int>(color));
    }
    frame.pixels.back() = static_cast<std::uint8_t>(first + colors - 1);
    return frame;
}

struct decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int palette_entries = 0;
    int highest_index = -1; // of any pixel, read from the rows themselves
    bytes rgb;
};

std::uint32_t read_be32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// The highest palette index of any pixel, from the file's own rows (every
// row unfiltered): libpng's simple reading shows an index past the palette's
// end as black, so a frame of black alone would not show one. -1 where the
// rows cannot be read.
int highest_index(const bytes& file, int width, int height, int bits) {
    bytes stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::size_t length = read_be32(file.data() + at);
        if (at + 12 + length > file.size()) {
            return -1;
        }
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                        file.begin() + static_cast<std::ptrdiff_t>(at) + 8) == "IDAT") {
            stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                          file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) * bits + 7) / 8;
    bytes rows(row_bytes * static_cast<std::size_t>(height));
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK ||
        size != rows.size()) {
        return -1;
    }
    int highest = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + row_bytes * static_cast<std::size_t>(y);
        if (row[0] != 0) {
            return -1;
        }
        for (int x = 0; x < width; ++x) {
            int bit = x * bits;
            int index = (row[1 + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            highest = std::max(highest, index);
        }
    }
    return highest;
}

decoded decode(const bytes& file) {
    decoded out;
    // IHDR comes first, right after the signature; PLTE next.
    if (file.size() < 8 + 25 + 12) {
        return out;
    }
    out.bit_depth = file[24];
    out.color_type = file[25];
    if (std::string(file.begin() + 37, file.begin() + 41) == "PLTE") {
        out.palette_entries = static_cast<int>(read_be32(file.data() + 33) / 3);
    }
    decoded_png png = decode_png(file);
    if (!png.ok) {
        return out;
    }
    out.ok = true;
    out.width = png.width;
    out.height = png.height;
    out.rgb = std::move(png.rgb);
    out.highest_index = highest_index(file, out.width, out.height, out.bit_depth);
    return out;
}

// The frame pixel each picture pixel along one side shows, by the covering
// rule: frame pixel s covers picture pixels floor(s*P/S) .. floor((s+1)*P/S)-1.
std::vector<int> covering(int frame_side, int picture_side) {
    std::vector<int> sources(static_cast<std::size_t>(picture_side), -1);
    for (int s = 0; s < frame_side; ++s) {
        long long from = static_cast<long long>(s) * picture_side / frame_side;
        long long to = static_cast<long long>(s + 1) * picture_side / frame_side;
        for (long long p = from; p < to; ++p) {
            sources[static_cast<std::size_t>(p)] = s;
        }
    }
    return sources;
}

// The picture's palette indices: with a scale, each frame pixel an N x N
// block; without one (0), the frame scaled to width x height.
bytes expected_picture(const test_frame& frame, int scale, int width, int height) {
    bytes picture;
    std::vector<int> columns = covering(frame.width, width);
    std::vector<int> rows = covering(frame.height, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int frame_x = scale > 0 ? x / scale : columns[static_cast<std::size_t>(x)];
            int frame_y = scale > 0 ? y / scale : rows[static_cast<std::size_t>(y)];
            picture.push_back(
                frame.pixels[static_cast<std::size_t>(frame_y) * frame.width + frame_x]);
        }
    }
    return picture;
}

bytes rgb_of(const bytes& picture) {
    bytes rgb;
    for (std::uint8_t index : picture) {
        rgb_color color = vga_palette_color(index);
        rgb.insert(rgb.end(), {color.red, color.green, color.blue});
    }
    return rgb;
}

TEST(png_writer, gives_the_picture_back_in_the_fewest_bits) {
    struct picture_case {
        const char* name;
        int frame_width;
        int frame_height;
        int colors;
        int first; // the lowest palette index used
        int scale; // 0: scaled to width x height instead
        int width;
        int height;
        int bit_depth;
    };
    const picture_case cases[] = {
        {"one colour, black", 320, 200, 1, 0, 1, 320, 200, 1},
        {"one colour, not black", 320, 200, 1, 9, 1, 320, 200, 1},
        {"black and white, as the sheet", 320, 200, 2, 0, 1, 320, 200, 1},
        {"two colours high in the palette", 320, 200, 2, 254, 1, 320, 200, 1},
        {"three colours", 320, 200, 3, 40, 1, 320, 200, 2},
        {"four colours", 320, 200, 4, 100, 1, 320, 200, 2},
        {"five colours", 320, 200, 5, 0, 1, 320, 200, 4},
        {"sixteen colours", 320, 200, 16, 16, 1, 320, 200, 4},
        {"seventeen colours", 320, 200, 17, 0, 1, 320, 200, 8},
        {"all 256", 320, 200, 256, 0, 1, 320, 200, 8},
        {"a frame of one pixel", 1, 1, 1, 200, 1, 1, 1, 1},
        {"a narrow frame, rows ending inside a byte", 7, 3, 3, 5, 1, 7, 3, 2},
        {"a tall frame of one column", 1, 300, 2, 1, 1, 1, 300, 1},
        {"a wide frame, as a chart", 1000, 37, 17, 30, 1, 1000, 37, 8},
        {"the sheet at scale 2", 320, 200, 2, 0, 2, 640, 400, 1},
        {"the sheet at scale 16", 320, 200, 2, 15, 16, 5120, 3200, 1},
        {"a narrow frame at scale 3", 7, 3, 3, 5, 3, 21, 9, 2},
        {"sixteen colours at scale 5, rows ending inside a byte", 13, 11, 16, 0, 5, 65, 55, 4},
        {"all 256 at scale 7", 20, 15, 256, 0, 7, 140, 105, 8},
        {"one colour, scaled", 320, 200, 1, 0, 0, 960, 600, 1},
        {"two colours scaled, a width of whole bytes", 320, 200, 2, 7, 0, 1920, 1440, 1},
        {"two colours, a row ending inside a byte", 320, 200, 2, 3, 0, 333, 250, 1},
        {"three colours, a row ending inside a byte", 320, 200, 3, 9, 0, 323, 242, 2},
        {"sixteen colours, an odd width", 320, 200, 16, 0, 0, 641, 480, 4},
        {"a small frame scaled unevenly", 13, 11, 5, 60, 0, 30, 17, 4},
        // Some colours drop out: the palette holds only the ones that show.
        {"scaled down", 320, 200, 256, 0, 0, 192, 144, 8},
        {"scaled down to one pixel", 7, 3, 3, 5, 0, 1, 1, 1},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_frame frame = frame_of(c.frame_width, c.frame_height, c.colors, c.first);
        bytes file = c.scale > 0 ? encode_png(frame.view(), c.scale)
                                 : encode_scaled_png(frame.view(), c.width, c.height);
        decoded png = decode(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.color_type, 3) << "an indexed picture";
        EXPECT_EQ(png.bit_depth, c.bit_depth);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        bytes picture = expected_picture(frame, c.scale, c.width, c.height);
        EXPECT_EQ(png.palette_entries,
                  static_cast<int>(std::set<std::uint8_t>(picture.begin(), picture.end()).size()))
            << "the palette holds the colours shown";
        EXPECT_TRUE(png.rgb == rgb_of(picture)) << "the pixels differ";
        EXPECT_GE(png.highest_index, 0) << "the rows cannot be read";
        EXPECT_LT(png.highest_index, png.palette_entries) << "a pixel past the palette";
    }
}

// The palette is found row by row, each row checked first against the few
// colours already found: a colour that first shows on a later row, before
// or after four others are known, is in the palette and its pixels right.
TEST(png_writer, finds_colours_that_first_show_on_later_rows) {
    struct later_case {
        const char* name;
        int colors;
        int bit_depth;
    };
    const later_case cases[] = {
        {"a third and a fourth colour", 4, 2},
        {"a fifth colour after four known", 5, 4},
        {"a seventh colour, late", 7, 4},
    };
    for (const later_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every third row one colour more, as a chart adds its glyph and
        // label colours row by row: indices from 40 on, and 0 last, which
        // then takes the palette's first entry.
        test_frame frame{200, 3 * c.colors, bytes(200 * 3 * static_cast<std::size_t>(c.colors))};
        for (int row = 0; row < frame.height; ++row) {
            int shown = row / 3 + 1;
            for (int x = 0; x < frame.width; ++x) {
                int color = (x * 7 + row) % shown;
                frame.pixels[static_cast<std::size_t>(row * frame.width + x)] =
                    static_cast<std::uint8_t>(color == c.colors - 1 ? 0 : 40 + color);
            }
        }
        decoded png = decode(encode_png(frame.view(), 1));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.bit_depth, c.bit_depth);
        EXPECT_EQ(png.palette_entries, c.colors);
        EXPECT_TRUE(png.rgb == rgb_of(frame.pixels)) << "the pixels differ";
    }
}

TEST(png_writer, out_of_range_gives_nothing) {
    test_frame frame = frame_of(320, 200, 2, 0);
    test_frame wide = frame_of(png_largest_side / png_largest_scale, 1, 2, 0);
    test_frame wider = frame_of(png_largest_side / png_largest_scale + 1, 1, 2, 0);
    test_frame too_wide = frame_of(png_largest_side + 1, 1, 2, 0);
    // A scale, or (with width and height) the size to scale to.
    struct range_case {
        const char* name;
        frame_view frame;
        int scale;
        int width;
        int height;
        bool written;
    };
    const range_case cases[] = {
        {"no pixels", {nullptr, 320, 200}, 1, 0, 0, false},
        {"a frame of no width", {frame.pixels.data(), 0, 200}, 1, 0, 0, false},
        {"a frame of negative height", {frame.pixels.data(), 320, -1}, 1, 0, 0, false},
        {"a frame too wide", too_wide.view(), 1, 0, 0, false},
        {"a frame too wide, scaled to a size", too_wide.view(), 0, 100, 1, false},
        {"scale 0", frame.view(), 0, 0, 0, false},
        {"a negative scale", frame.view(), -1, 0, 0, false},
        {"scale 17", frame.view(), 17, 0, 0, false},
        {"a scale that makes a side too large", wider.view(), 16, 0, 0, false},
        {"the largest side by scale", wide.view(), 16, 0, 0, true},
        {"no width", frame.view(), 0, 0, 200, false},
        {"a negative height", frame.view(), 0, 320, -1, false},
        {"a side too large", frame.view(), 0, png_largest_side + 1, 200, false},
        {"the largest side", frame.view(), 0, png_largest_side, 1, true},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        bool to_size = c.width != 0 || c.height != 0;
        bytes file =
            to_size ? encode_scaled_png(c.frame, c.width, c.height) : encode_png(c.frame, c.scale);
        if (c.written) {
            EXPECT_TRUE(decode(file).ok);
        } else {
            EXPECT_TRUE(file.empty());
        }
    }
}

} // namespace
