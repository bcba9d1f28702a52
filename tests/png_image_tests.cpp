// The PNG pictures, read back by libpng: exactly the frame's colours at any
// size, in the fewest bits a pixel, and nothing for a size out of range.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "textgfx/display/pixel_layout.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/png_image.h"
#include "textgfx/screen.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// `colors` palette indices from `first` on, spread over the frame so that
// neighbours differ and rows do not repeat; the last index sits at the last
// pixel, so a packing that drops a row's end shows.
bytes frame_of(int colors, int first) {
    bytes frame(frame_buffer_bytes);
    std::uint32_t state = 77;
    for (std::uint8_t& pixel : frame) {
        state = state * 1103515245u + 12345u;
        pixel =
            static_cast<std::uint8_t>(first + (state >> 16) % static_cast<std::uint32_t>(colors));
    }
    frame.back() = static_cast<std::uint8_t>(first + colors - 1);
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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
        return out;
    }
    out.ok = true;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.highest_index = highest_index(file, out.width, out.height, out.bit_depth);
    return out;
}

bytes expected_rgb(const bytes& frame, int width, int height) {
    bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb_color color = vga_palette_color(
                frame[frame_row_at(y, height, screen_height) * screen_width +
                      frame_column_at(x, width, screen_width)]);
            rgb.insert(rgb.end(), {color.red, color.green, color.blue});
        }
    }
    return rgb;
}

TEST(png_image, gives_the_frame_back_in_the_fewest_bits) {
    struct depth_case {
        const char* name;
        int colors;
        int first; // the lowest palette index used
        int width; // 320x200 is the frame itself
        int height;
        int bit_depth;
    };
    const depth_case cases[] = {
        {"one colour, black", 1, 0, 320, 200, 1},
        {"one colour, not black", 1, 9, 320, 200, 1},
        {"one colour, black, scaled", 1, 0, 960, 600, 1},
        {"black and white, as the sheet", 2, 0, 320, 200, 1},
        {"two colours high in the palette", 2, 254, 320, 200, 1},
        {"three colours", 3, 40, 320, 200, 2},
        {"four colours", 4, 100, 320, 200, 2},
        {"five colours", 5, 0, 320, 200, 4},
        {"sixteen colours", 16, 16, 320, 200, 4},
        {"seventeen colours", 17, 0, 320, 200, 8},
        {"all 256", 256, 0, 320, 200, 8},
        {"two colours scaled, a width of whole bytes", 2, 7, 1920, 1440, 1},
        {"two colours, a row ending inside a byte", 2, 3, 333, 250, 1},
        {"three colours, a row ending inside a byte", 3, 9, 323, 242, 2},
        {"sixteen colours, an odd width", 16, 0, 641, 480, 4},
        {"scaled down", 256, 0, 192, 144, 8},
    };
    for (const depth_case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes frame = frame_of(c.colors, c.first);
        bytes file = c.width == screen_width && c.height == screen_height
                         ? encode_frame_png(frame.data())
                         : encode_picture_png({frame.data(), screen_width, screen_height}, c.width, c.height);
        decoded png = decode(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.color_type, 3) << "an indexed picture";
        EXPECT_EQ(png.bit_depth, c.bit_depth);
        if (c.width >= screen_width) {
            EXPECT_EQ(png.palette_entries, c.colors) << "the palette holds the colours shown";
        }
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_TRUE(png.rgb == expected_rgb(frame, c.width, c.height)) << "the pixels differ";
        EXPECT_GE(png.highest_index, 0) << "the rows cannot be read";
        EXPECT_LT(png.highest_index, png.palette_entries) << "a pixel past the palette";
    }
}

TEST(png_image, sizes_out_of_range_give_nothing) {
    bytes frame = frame_of(2, 0);
    EXPECT_TRUE(encode_picture_png({frame.data(), screen_width, screen_height}, 0, 200).empty());
    EXPECT_TRUE(encode_picture_png({frame.data(), screen_width, screen_height}, 320, -1).empty());
    EXPECT_TRUE(encode_picture_png({frame.data(), screen_width, screen_height}, 1 << 20, 200).empty());
    EXPECT_TRUE(decode(encode_picture_png({frame.data(), screen_width, screen_height}, 1 << 16, 1)).ok) << "the largest side";
}

} // namespace
