// The frame's hand-over file to the window program: a frame of any size
// comes back whole, and a file that does not hold exactly the frame its
// header names is refused.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textgfx/display/frame_file.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// An anonymous memory file holding these bytes, read from the start.
int memory_file(const bytes& content) {
    int file = memfd_create("frame-file-test", 0);
    EXPECT_GE(file, 0);
    EXPECT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    lseek(file, 0, SEEK_SET);
    return file;
}

bytes pattern(std::size_t count) {
    bytes pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return pixels;
}

TEST(frame_file, a_frame_of_any_size_comes_back_whole) {
    struct size_case {
        int width;
        int height;
    };
    const size_case cases[] = {{1, 1}, {37, 23}, {320, 200}, {1000, 800}, {65535, 1}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        bytes pixels = pattern(static_cast<std::size_t>(c.width) * c.height);
        int file = memfd_create("frame-file-test", 0);
        ASSERT_GE(file, 0);
        ASSERT_TRUE(write_frame_file(file, {pixels.data(), c.width, c.height}));
        EXPECT_EQ(lseek(file, 0, SEEK_END),
                  static_cast<off_t>(frame_file_header_bytes + pixels.size()));
        lseek(file, 0, SEEK_SET);
        frame_pixels got;
        ASSERT_TRUE(read_frame_file(file, got));
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_TRUE(got.pixels == pixels);
        close(file);
    }
}

TEST(frame_file, a_file_that_is_not_exactly_its_frame_is_refused) {
    // Width and height, little-endian 16-bit words, then the pixels.
    auto file_of = [](int width, int height, std::size_t pixels) {
        bytes content = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                         static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
        bytes rest = pattern(pixels);
        content.insert(content.end(), rest.begin(), rest.end());
        return content;
    };
    struct refused_case {
        const char* name;
        bytes content;
    };
    const refused_case cases[] = {
        {"empty", {}},
        {"the header cut short", {0x40, 0x01, 0xc8}},
        {"no pixels", file_of(320, 200, 0)},
        {"one pixel short", file_of(320, 200, 63999)},
        {"one pixel too many", file_of(320, 200, 64001)},
        {"no width", file_of(0, 200, 0)},
        {"no height", file_of(320, 0, 0)},
        {"more pixels than a window program holds", file_of(65535, 65535, 16)},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        int file = memory_file(c.content);
        frame_pixels got;
        EXPECT_FALSE(read_frame_file(file, got));
        close(file);
    }
    // A frame whose side no header can name is not written at all.
    bytes pixels(65536);
    int file = memfd_create("frame-file-test", 0);
    EXPECT_FALSE(write_frame_file(file, {pixels.data(), 65536, 1}));
    EXPECT_EQ(lseek(file, 0, SEEK_END), 0);
    close(file);
}

} // namespace
