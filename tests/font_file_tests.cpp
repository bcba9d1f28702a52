// Loading a WGT font file whole, and finding a glyph in the loaded bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "support/test_support.h"
#include "textgfx/font_file.h"

namespace {

namespace fs = std::filesystem;

// Bytes that differ from their neighbours, so that a shifted or partial copy
// shows.
byte_vector numbered_bytes(std::size_t count) {
    byte_vector bytes(count);
    for (std::size_t at = 0; at < count; ++at) {
        bytes[at] = static_cast<std::uint8_t>(at * 7 + at / 251);
    }
    return bytes;
}

int open_descriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(load_font_file, takes_files_of_1_to_65532_bytes) {
    struct size_case {
        std::size_t size;
        bool loads;
    };
    const size_case cases[] = {
        {0, false},     {1, true},      {17, true},     {65531, true},  {65532, true},
        {65533, false}, {65534, false}, {65535, false}, {65536, false}, {131072 + 100, false},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        fs::path path = dir / ("font" + std::to_string(c.size));
        byte_vector bytes = numbered_bytes(c.size);
        write_file(path, bytes);
        int descriptors = open_descriptors();
        testing::internal::CaptureStdout();
        byte_vector loaded = {1, 2, 3}; // what an earlier font left
        bool found = load_font_file(path.c_str(), &loaded);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Closed on every path, so the file can be removed or replaced at once.
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(found, c.loads);
        EXPECT_EQ(loaded, c.loads ? bytes : byte_vector{});
    }
}

TEST(load_font_file, missing_file_gives_null_and_says_nothing) {
    temp_dir dir;
    testing::internal::CaptureStdout();
    byte_vector loaded;
    EXPECT_FALSE(load_font_file((dir / "temp.wfn").c_str(), &loaded));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(loaded.empty());
}

TEST(load_font_file, does_not_check_the_magic) {
    temp_dir dir;
    byte_vector bytes = numbered_bytes(300);
    const std::string not_magic = "SCI Font File  ";
    std::copy(not_magic.begin(), not_magic.end(), bytes.begin());
    write_file(dir / "temp.wfn", bytes);
    byte_vector loaded;
    ASSERT_TRUE(load_font_file((dir / "temp.wfn").c_str(), &loaded));
    EXPECT_EQ(loaded, bytes);
}

// Runs load_font_file in a child whose reads of the font file fail with EIO,
// as a disk error or a file cut short under the loader would. Returns the
// child's wait status and its standard output; status 77 << 8 means the
// system has no seccomp filters to do this with.
int load_with_failing_read(const fs::path& font_path, const fs::path& out_path) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
        _exit(3);
    }
    close(out);
    // The loader's open takes the lowest free descriptor: this one.
    int font_fd = open("/dev/null", O_RDONLY);
    close(font_fd);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pread64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(font_fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(77);
    }
    byte_vector loaded;
    load_font_file(font_path.c_str(), &loaded);
    std::fflush(stdout);
    _exit(0); // the loader returned where it should have ended the run
}

TEST(load_font_file, short_read_prints_read_failed_and_ends_with_status_1) {
    temp_dir dir;
    write_file(dir / "temp.wfn", numbered_bytes(5000));
    int status = load_with_failing_read(dir / "temp.wfn", dir / "out");
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no seccomp filters here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 1);
    byte_vector out = read_file(dir / "out");
    EXPECT_EQ(std::string(out.begin(), out.end()), "Read Failed.\n");
}

TEST(glyph_stride, follows_the_width) {
    struct stride_case {
        std::uint16_t width;
        std::size_t stride;
    };
    // Up to 72 the renderer's byte search; beyond it the writer's row length.
    const stride_case cases[] = {
        {0, 1},  {1, 1},  {8, 1},  {9, 2},   {16, 2},  {17, 3},  {56, 7},   {57, 8},
        {64, 8}, {65, 9}, {72, 9}, {73, 10}, {80, 10}, {81, 11}, {255, 32}, {65535, 8192},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_stride(c.width), c.stride) << "width " << c.width;
    }
}

// A font of three glyphs laid out by hand: code 0 at 17, code 1 at 21, code 2
// at 27; the table at 31.
byte_vector three_glyph_font() {
    byte_vector bytes(15, 'x');
    put_le16(bytes, 15, 31);
    put_le16(bytes, 17, 0); // code 0: 0 x 3, no rows
    put_le16(bytes, 19, 3);
    put_le16(bytes, 21, 9); // code 1: 9 x 1, one row of 2 bytes
    put_le16(bytes, 23, 1);
    bytes.push_back(0xC1);
    bytes.push_back(0x80);
    put_le16(bytes, 27, 7); // code 2: 7 x 0, no rows
    put_le16(bytes, 29, 0);
    for (int code = 0; code < 128; ++code) {
        put_le16(bytes, 31 + 2 * code, code == 1 ? 21 : code == 2 ? 27 : 17);
    }
    return bytes;
}

TEST(find_glyph, reads_width_height_and_rows_in_place) {
    byte_vector bytes = three_glyph_font();
    font_image font = {bytes.size(), bytes.data()};
    struct glyph_case {
        int code;
        std::uint16_t width;
        std::uint16_t height;
        std::ptrdiff_t rows_at; // -1 for none
        std::size_t stride;
    };
    const glyph_case cases[] = {
        {0, 0, 3, -1, 1},  {1, 9, 1, 25, 2},   {2, 7, 0, -1, 1},   {127, 0, 3, -1, 1},
        {-1, 0, 0, -1, 1}, {128, 0, 0, -1, 1}, {255, 0, 0, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        glyph_view glyph = find_glyph(&font, c.code);
        EXPECT_EQ(glyph.width, c.width);
        EXPECT_EQ(glyph.height, c.height);
        EXPECT_EQ(glyph.rows, c.rows_at < 0 ? nullptr : bytes.data() + c.rows_at);
        EXPECT_EQ(glyph.stride, c.stride);
    }
    glyph_view none = find_glyph(nullptr, 1);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.rows, nullptr);
}

// Every step of the lookup at the edge of the loaded bytes: exactly inside
// is found, one byte short is empty.
TEST(find_glyph, steps_outside_the_bytes_give_an_empty_glyph) {
    byte_vector font_bytes = three_glyph_font();
    struct bounds_case {
        const char* name;
        std::size_t length; // how much of the font is loaded
        int code;
        bool found;
    };
    const bounds_case cases[] = {
        {"whole font", font_bytes.size(), 1, true},
        {"entry of 127 is the last word", 31 + 256, 127, true},
        {"entry of 127 one byte short", 31 + 255, 127, false},
        {"no room for table_offset", 16, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_image font = {c.length, font_bytes.data()};
        EXPECT_EQ(find_glyph(&font, c.code).width != 0 || find_glyph(&font, c.code).height != 0,
                  c.found);
    }

    // The record and its rows at the end of the bytes.
    byte_vector tail = font_bytes;
    put_le16(tail, 31 + 2 * 5, static_cast<std::uint16_t>(tail.size()));
    put_le16(tail, tail.size(), 17); // 17 x 2: two rows of 3 bytes
    put_le16(tail, tail.size(), 2);
    tail.insert(tail.end(), {1, 2, 3, 4, 5, 6});
    struct tail_case {
        const char* name;
        std::size_t cut; // bytes taken off the end
        bool found;
    };
    const tail_case tail_cases[] = {
        {"rows end on the last byte", 0, true},
        {"rows one byte short", 1, false},
        {"record header one byte short", 6 + 1, false},
    };
    for (const auto& c : tail_cases) {
        SCOPED_TRACE(c.name);
        font_image font = {tail.size() - c.cut, tail.data()};
        glyph_view glyph = find_glyph(&font, 5);
        EXPECT_EQ(glyph.width, c.found ? 17 : 0);
        EXPECT_EQ(glyph.height, c.found ? 2 : 0);
        EXPECT_EQ(glyph.rows, c.found ? tail.data() + tail.size() - 6 : nullptr);
    }
}

// Real fonts converted and loaded: the bounds checks of the lookup must turn
// away nothing that the writer made. Each glyph is compared with the SCI file
// read from its own layout: the size at glyph offset + 2, then the rows.
TEST(find_glyph, finds_every_glyph_of_every_converted_real_font) {
    std::vector<fs::path> fonts = shared_fonts("valid");
    if (fonts.empty()) {
        GTEST_SKIP() << "no real fonts beside the project";
    }
    temp_dir dir;
    for (const auto& path : fonts) {
        SCOPED_TRACE(path.filename().string());
        sci_font sci_value;
        ASSERT_EQ(check_sci_font(path.c_str(), &sci_value), sci_font_ok);
        byte_vector image = build_wgt_image(sci_value);
        write_file(dir / "temp.wfn", image);
        byte_vector loaded;
        bool found = load_font_file((dir / "temp.wfn").c_str(), &loaded);
        if (image.size() > wgt_font_max_bytes) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        font_image view = view_font_image(loaded);
        const font_image* font = &view;
        byte_vector sci = read_file(path);
        for (int code = 0; code < 128; ++code) {
            SCOPED_TRACE("code " + std::to_string(code));
            std::size_t at = get_le16(sci, sci_offsets_at + 2 * std::size_t(code)) + 2u;
            int width = sci.at(at);
            int height = sci.at(at + 1);
            glyph_view glyph = find_glyph(font, code);
            ASSERT_EQ(glyph.width, width);
            ASSERT_EQ(glyph.height, height);
            if (width == 0 || height == 0) {
                EXPECT_EQ(glyph.rows, nullptr);
                continue;
            }
            std::size_t row_bytes = (std::size_t(width) + 7) / 8;
            ASSERT_EQ(glyph.stride, row_bytes);
            ASSERT_NE(glyph.rows, nullptr);
            auto first = sci.begin() + long(at + 2);
            EXPECT_EQ(byte_vector(glyph.rows, glyph.rows + row_bytes * std::size_t(height)),
                      byte_vector(first, first + long(row_bytes) * height));
        }
    }
}

} // namespace
