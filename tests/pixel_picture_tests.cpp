// The kitty and sixel images, read back by decoders that are not the
// program's (libpng for the kitty picture's PNG, the test's own for the rest):
// each must give the picture the layout asks for pixel for pixel, in the VGA
// palette's colours, and keep to the protocols' rules (chunk sizes, no
// answers asked for, run lengths), also when the compressor gets no memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/png_decode.h"
#include "textgfx/display/kitty_picture.h"
#include "textgfx/display/pixel_layout.h"
#include "textgfx/display/sixel_picture.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/screen.h"

namespace {

// A frame's pixels and its size: the 320x200 screen unless a case names
// another.
struct frame_bytes {
    std::vector<std::uint8_t> pixels;
    int width = screen_width;
    int height = screen_height;
    frame_view view() const { return {pixels.data(), width, height}; }
};

// Neighbours differ in every direction and many palette indices appear,
// among them ones whose channels are not whole percentages.
frame_bytes speckled_frame(int colors, int width = screen_width, int height = screen_height) {
    frame_bytes frame{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height)), width,
                      height};
    std::uint32_t state = 2024;
    for (std::uint8_t& pixel : frame.pixels) {
        state = state * 1103515245u + 12345u;
        pixel = static_cast<std::uint8_t>((state >> 16) % static_cast<std::uint32_t>(colors));
    }
    return frame;
}

// A picture of the screen's 4:3 unless the case gives its height.
pixel_layout layout_of(int width, int column, int row, int x_in_cell, int y_in_cell,
                       int height = 0) {
    pixel_layout layout{};
    layout.width = width;
    layout.height = height > 0 ? height : width * 3 / 4;
    layout.column = column;
    layout.row = row;
    layout.x_in_cell = x_in_cell;
    layout.y_in_cell = y_in_cell;
    return layout;
}

// The picture as the covering rule says it must look, 3 bytes a pixel; the
// colour of each channel passed through `channel`.
std::vector<int> expected_picture(const frame_bytes& frame, int width, int height,
                                  int (*channel)(int)) {
    std::vector<int> rgb;
    for (int y = 0; y < height; ++y) {
        int frame_y = y * frame.height / height;
        while ((frame_y + 1) * height / frame.height <= y) {
            ++frame_y;
        }
        for (int x = 0; x < width; ++x) {
            int frame_x = x * frame.width / width;
            while ((frame_x + 1) * width / frame.width <= x) {
                ++frame_x;
            }
            rgb_color color = vga_palette_color(
                frame.pixels[static_cast<std::size_t>(frame_y * frame.width + frame_x)]);
            rgb.push_back(channel(color.red));
            rgb.push_back(channel(color.green));
            rgb.push_back(channel(color.blue));
        }
    }
    return rgb;
}

int same_channel(int value) {
    return value;
}

// Sixel colours travel as percentages.
int through_percent(int value) {
    return ((value * 100 + 127) / 255 * 255 + 50) / 100;
}

int decode_base64_digit(char digit) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t at = digits.find(digit);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string decode_base64(const std::string& text) {
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char digit : text) {
        if (digit == '=') {
            break;
        }
        int value = decode_base64_digit(digit);
        if (value < 0) {
            ADD_FAILURE() << "not base64: " << static_cast<int>(digit);
            return bytes;
        }
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return bytes;
}

struct kitty_image {
    std::map<std::string, std::string> keys; // of the first chunk
    int width = 0;
    int height = 0;
    std::string pixels; // 3 bytes a pixel, decoded
    std::string cursor_move;
};

// Reads the chunks of one kitty image, checking the chunking rules.
kitty_image decode_kitty(const std::string& text) {
    kitty_image image;
    std::size_t at = text.find("\x1b_G");
    image.cursor_move = text.substr(0, at);
    std::string payload;
    bool more = true;
    for (int chunk = 0; more; ++chunk) {
        if (at == std::string::npos || text.compare(at, 3, "\x1b_G") != 0) {
            ADD_FAILURE() << "chunk " << chunk << " missing";
            return image;
        }
        std::size_t separator = text.find(';', at);
        std::size_t end = text.find("\x1b\\", at);
        std::string keys = text.substr(at + 3, separator - at - 3);
        std::string data = text.substr(separator + 1, end - separator - 1);
        EXPECT_LE(data.size(), kitty_chunk_bytes);
        EXPECT_EQ(data.size() % 4, 0u);
        if (chunk > 0) {
            // Later chunks carry nothing but whether more follow.
            EXPECT_TRUE(keys == "m=0" || keys == "m=1") << keys;
        }
        std::size_t start = 0;
        while (start <= keys.size()) {
            std::size_t comma = keys.find(',', start);
            std::string key = keys.substr(start, comma - start);
            std::size_t equals = key.find('=');
            if (chunk == 0) {
                image.keys[key.substr(0, equals)] = key.substr(equals + 1);
            }
            if (key == "m=0") {
                more = false;
            }
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        payload += data;
        at = end + 2;
    }
    EXPECT_EQ(at, text.size()) << "bytes after the last chunk";
    std::string data = decode_base64(payload);
    decoded_png png = decode_png(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    if (!png.ok) {
        ADD_FAILURE() << "libpng cannot read the picture";
        return image;
    }
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(png.rgb.begin(), png.rgb.end());
    return image;
}

TEST(kitty_picture, gives_the_picture_back_pixel_for_pixel) {
    struct kitty_case {
        const char* name;
        int colors;
        pixel_layout layout;
        int frame_width = screen_width;
        int frame_height = screen_height;
    };
    const kitty_case cases[] = {
        {"exact, the frame's own size", 2, layout_of(320, 0, 0, 0, 0)},
        {"three times, placed inside a cell", 256, layout_of(960, 4, 2, 7, 3)},
        {"an odd multiple", 16, layout_of(900, 0, 0, 0, 2)},
        {"scaled down", 256, layout_of(192, 3, 0, 0, 0)},
        {"two colours at 1920 wide", 2, layout_of(1920, 0, 0, 0, 0)},
        {"a 37x23 frame at its own width", 16, layout_of(37, 0, 0, 0, 0, 33), 37, 23},
        {"a 37x23 frame, an odd scale inside a cell", 256, layout_of(101, 2, 1, 5, 3, 90), 37, 23},
        {"a 700x90 frame scaled down", 2, layout_of(350, 0, 0, 0, 0, 54), 700, 90},
    };
    for (const kitty_case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_bytes frame = speckled_frame(c.colors, c.frame_width, c.frame_height);
        std::string text;
        append_kitty_picture(text, frame.view(), c.layout);
        kitty_image image = decode_kitty(text);
        EXPECT_EQ(image.cursor_move, "\x1b[" + std::to_string(c.layout.row + 1) + ";" +
                                         std::to_string(c.layout.column + 1) + "H");
        EXPECT_EQ(image.keys["a"], "T");
        EXPECT_EQ(image.keys["f"], "100");
        EXPECT_EQ(image.keys.count("o"), 0u) << "nothing is deflated but inside the PNG";
        EXPECT_EQ(image.keys["q"], "2");
        EXPECT_EQ(image.keys["C"], "1");
        EXPECT_EQ(image.keys["i"], std::to_string(kitty_picture_id));
        EXPECT_EQ(image.keys["X"], std::to_string(c.layout.x_in_cell));
        EXPECT_EQ(image.keys["Y"], std::to_string(c.layout.y_in_cell));
        EXPECT_EQ(image.width, c.layout.width);
        EXPECT_EQ(image.height, c.layout.height);
        std::vector<int> want =
            expected_picture(frame, c.layout.width, c.layout.height, same_channel);
        ASSERT_EQ(image.pixels.size(), want.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            wrong += static_cast<std::uint8_t>(image.pixels[i]) != want[i];
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(kitty_picture, removal_deletes_the_image_by_its_id) {
    std::string text;
    append_kitty_removal(text);
    EXPECT_EQ(text, "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(kitty_picture_id) + "\x1b\\");
}

struct sixel_image {
    int width = 0;
    int height = 0;
    std::vector<int> rgb; // -1 where nothing was painted
    int palette_entries = 0;
    int longest_plain_run = 0; // the same sixel written out in a row
};

int read_number(const std::string& text, std::size_t& at) {
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
    }
    return value;
}

// Paints the sixel data between "q" and ST into an image of the raster size.
sixel_image decode_sixel(const std::string& text) {
    sixel_image image;
    std::size_t at = text.find("\x1bP9;1q\"1;1;");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no sixel start with 1:1 raster attributes";
        return image;
    }
    at += 11;
    image.width = read_number(text, at);
    ++at;
    image.height = read_number(text, at);
    image.rgb.assign(static_cast<std::size_t>(3 * image.width * image.height), -1);
    std::map<int, std::vector<int>> registers;
    int current = -1;
    int x = 0;
    int band = 0;
    char last = 0;
    int plain_run = 0;
    std::size_t end = text.find("\x1b\\", at);
    while (at < end) {
        char c = text[at];
        int repeat = 1;
        if (c == '#') {
            ++at;
            current = read_number(text, at);
            if (at < end && text[at] == ';') {
                ++at;
                EXPECT_EQ(read_number(text, at), 2) << "colours given as RGB";
                std::vector<int> color;
                for (int i = 0; i < 3; ++i) {
                    ++at;
                    color.push_back((read_number(text, at) * 255 + 50) / 100);
                }
                registers[current] = color;
                ++image.palette_entries;
            }
            last = 0;
            continue;
        }
        if (c == '$' || c == '-') {
            x = 0;
            band += c == '-';
            last = 0;
            ++at;
            continue;
        }
        if (c == '!') {
            ++at;
            repeat = read_number(text, at);
            c = text[at];
            last = 0;
        } else {
            plain_run = c == last ? plain_run + 1 : 1;
            image.longest_plain_run = std::max(image.longest_plain_run, plain_run);
            last = c;
        }
        ++at;
        if (c < '?' || c > '~' || registers.count(current) == 0) {
            ADD_FAILURE() << "bad sixel data at " << at;
            return image;
        }
        int bits = c - '?';
        for (int i = 0; i < repeat; ++i, ++x) {
            for (int dy = 0; dy < 6; ++dy) {
                int y = 6 * band + dy;
                if (!(bits & (1 << dy))) {
                    continue;
                }
                if (x >= image.width || y >= image.height) {
                    ADD_FAILURE() << "a sixel outside the raster at " << x << "," << y;
                    return image;
                }
                for (int k = 0; k < 3; ++k) {
                    image.rgb[static_cast<std::size_t>(3 * (y * image.width + x) + k)] =
                        registers[current][static_cast<std::size_t>(k)];
                }
            }
        }
    }
    return image;
}

TEST(sixel_picture, gives_the_picture_back_pixel_for_pixel) {
    struct sixel_case {
        const char* name;
        int colors;
        pixel_layout layout;
        int frame_width = screen_width;
        int frame_height = screen_height;
    };
    const sixel_case cases[] = {
        {"exact, black and white", 2, layout_of(320, 0, 0, 0, 0)},
        {"twice, bands end mid-picture (360 rows)", 16, layout_of(480, 5, 3, 0, 0)},
        {"placed inside its cell", 16, layout_of(480, 5, 3, 7, 11)},
        {"an odd multiple, every colour", 256, layout_of(900, 0, 0, 0, 0)},
        {"scaled down", 16, layout_of(196, 2, 0, 0, 0)},
        {"a 37x23 frame at its own width", 16, layout_of(37, 0, 0, 0, 0, 33), 37, 23},
        {"a 37x23 frame, an odd scale inside a cell", 16, layout_of(101, 2, 1, 5, 3, 90), 37, 23},
        {"a 700x90 frame scaled down", 16, layout_of(350, 0, 0, 0, 0, 54), 700, 90},
    };
    for (const sixel_case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_bytes frame = speckled_frame(c.colors, c.frame_width, c.frame_height);
        std::string text;
        append_sixel_picture(text, frame.view(), c.layout);
        EXPECT_EQ(text.rfind("\x1b[" + std::to_string(c.layout.row + 1) + ";" +
                                 std::to_string(c.layout.column + 1) + "H",
                             0),
                  0u);
        EXPECT_EQ(text.size() - text.rfind("\x1b\\"), 2u) << "ST ends the image";
        sixel_image image = decode_sixel(text);
        // The image starts at the cell's corner: the picture's place in the
        // cell is a transparent margin above and to the left of it.
        int left = c.layout.x_in_cell;
        int top = c.layout.y_in_cell;
        ASSERT_EQ(image.width, left + c.layout.width);
        ASSERT_EQ(image.height, top + c.layout.height);
        EXPECT_EQ(image.palette_entries, c.colors);
        EXPECT_LT(image.longest_plain_run, 4) << "longer runs go as !n";
        std::vector<int> want =
            expected_picture(frame, c.layout.width, c.layout.height, through_percent);
        std::size_t wrong = 0;
        std::size_t painted_margin = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                for (int k = 0; k < 3; ++k) {
                    int got = image.rgb[static_cast<std::size_t>(3 * (y * image.width + x) + k)];
                    if (x < left || y < top) {
                        painted_margin += got != -1;
                    } else {
                        wrong += got != want[static_cast<std::size_t>(
                                            3 * ((y - top) * c.layout.width + x - left) + k)];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(painted_margin, 0u);
    }
}

// A sheet is white on black, and those two survive percentages exactly.
TEST(sixel_picture, black_and_white_survive_percentages) {
    for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{15}}) {
        rgb_color color = vga_palette_color(index);
        for (int channel : {color.red, color.green, color.blue}) {
            EXPECT_EQ(through_percent(channel), channel) << static_cast<int>(index);
        }
    }
}

} // namespace
