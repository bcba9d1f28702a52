// The run sequence through the real program: the usage paths, the four
// outcomes of the font check, the exit statuses, and whether temp.wfn was
// written or left as an earlier run left it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string usage_text = glymmer_usage;
const std::string not_sci = "Not a valid SCI font\n";
const std::string wrong_count = "Wrong font type (only 128-char fonts supported)\n";

// What an earlier run left; a run that must not write keeps these bytes.
const byte_vector earlier_wfn = {'e', 'a', 'r', 'l', 'i', 'e', 'r', 0x00, 0xFF};

enum class wfn_after { untouched, written };

struct input_file {
    std::string name;
    byte_vector bytes;
};

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

byte_vector valid_font() {
    sci_font_builder font;
    font.glyphs[65] = {5, 2, {0xF8, 0x88}};
    return font.build();
}

byte_vector with_count_bytes(std::uint8_t low, std::uint8_t high) {
    byte_vector bytes = valid_font();
    bytes[4] = low;
    bytes[5] = high;
    return bytes;
}

byte_vector with_skipped_bytes_set() {
    byte_vector bytes = valid_font();
    for (std::size_t at : {1, 2, 3, 6, 7}) {
        bytes[at] = 0xA5;
    }
    return bytes;
}

// A glyph too large for the format, shared by all 128 codes: 128 records of
// 4 + 2 x 255 bytes come to more than 65,532 bytes.
byte_vector too_large_font() {
    sci_font_builder font;
    font.glyphs[0] = {16, 255, byte_vector(2 * 255, 0x3C)};
    byte_vector bytes = font.build();
    for (int code = 1; code < 128; ++code) {
        put_le16(bytes, sci_offsets_at + 2 * code, get_le16(bytes, sci_offsets_at));
    }
    return bytes;
}

struct driver_case {
    const char* name;
    std::vector<std::string> args;
    std::vector<input_file> files;
    std::string expected_out; // after the banner
    int expected_status;
    wfn_after wfn;
    bool expects_error_message = false;
};

std::vector<driver_case> driver_cases() {
    return {
        {"no argument", {}, {}, usage_text, 2, wfn_after::untouched},
        {"slash question mark", {"/?"}, {}, usage_text, 0, wfn_after::untouched},
        {"dash question mark", {"-?"}, {}, usage_text, 0, wfn_after::untouched},
        {"question mark second even if a file",
         {"a?"},
         {{"a?", valid_font()}},
         usage_text,
         0,
         wfn_after::untouched},
        {"usage before a second argument",
         {"/?", "font.001"},
         {{"font.001", valid_font()}},
         usage_text,
         0,
         wfn_after::untouched},
        {"lone question mark is a file name",
         {"?"},
         {{"?", valid_font()}},
         "",
         0,
         wfn_after::written},
        {"lone question mark missing",
         {"?"},
         {},
         "input file '?' not found\n",
         1,
         wfn_after::untouched},
        {"missing path shown as typed",
         {"fonts/font.xyz"},
         {},
         "input file 'fonts/font.xyz' not found\n",
         1,
         wfn_after::untouched},
        {"empty argument", {""}, {}, "input file '' not found\n", 1, wfn_after::untouched},
        {"valid font", {"font.001"}, {{"font.001", valid_font()}}, "", 0, wfn_after::written},
        {"second argument ignored",
         {"font.001", "/?"},
         {{"font.001", valid_font()}},
         "",
         0,
         wfn_after::written},
        {"second argument a missing file",
         {"font.001", "nothing.here"},
         {{"font.001", valid_font()}},
         "",
         0,
         wfn_after::written},
        {"skipped bytes do not matter",
         {"font.001"},
         {{"font.001", with_skipped_bytes_set()}},
         "",
         0,
         wfn_after::written},
        {"empty file", {"font.001"}, {{"font.001", {}}}, not_sci, 1, wfn_after::untouched},
        {"wrong marker",
         {"font.001"},
         {{"font.001",
           [] {
               byte_vector bytes = valid_font();
               bytes[0] = 0x86;
               return bytes;
           }()}},
         not_sci,
         1,
         wfn_after::untouched},
        {"marker alone",
         {"font.001"},
         {{"font.001", {0x87}}},
         wrong_count,
         1,
         wfn_after::untouched},
        {"count cut after its low byte",
         {"font.001"},
         {{"font.001", {0x87, 1, 2, 3, 0x80}}},
         wrong_count,
         1,
         wfn_after::untouched},
        {"count with bytes swapped",
         {"font.001"},
         {{"font.001", with_count_bytes(0x00, 0x80)}},
         wrong_count,
         1,
         wfn_after::untouched},
        {"count 0",
         {"font.001"},
         {{"font.001", with_count_bytes(0x00, 0x00)}},
         wrong_count,
         1,
         wfn_after::untouched},
        {"count 256",
         {"font.001"},
         {{"font.001", with_count_bytes(0x00, 0x01)}},
         wrong_count,
         1,
         wfn_after::untouched},
        {"count 127",
         {"font.001"},
         {{"font.001", with_count_bytes(0x7F, 0x00)}},
         wrong_count,
         1,
         wfn_after::untouched},
        // Six bytes pass the check; the offsets table is missing, so every
        // entry is 0 and the conversion still runs.
        {"count but no offsets table",
         {"font.001"},
         {{"font.001", {0x87, 0, 0, 0, 0x80, 0x00}}},
         "",
         0,
         wfn_after::written},
        {"font too large for the format",
         {"font.001"},
         {{"font.001", too_large_font()}},
         "",
         1,
         wfn_after::untouched,
         true},
    };
}

} // namespace

TEST(driver, runs_each_path_with_its_output_status_and_file) {
    for (const driver_case& test : driver_cases()) {
        SCOPED_TRACE(test.name);
        temp_dir dir;
        write_file(dir / "temp.wfn", earlier_wfn);
        for (const input_file& file : test.files) {
            write_file(dir / file.name, file.bytes);
        }

        program_result run = run_glymmer_binary(dir.path(), test.args);

        EXPECT_EQ(run.out, glymmer_banner + test.expected_out);
        EXPECT_EQ(run.status, test.expected_status);
        byte_vector wfn = read_file(dir / "temp.wfn");
        if (test.wfn == wfn_after::untouched) {
            EXPECT_EQ(wfn, earlier_wfn);
        } else {
            ASSERT_GE(wfn.size(), 17u + 256u);
            EXPECT_EQ(std::string(wfn.begin(), wfn.begin() + 15), "WGT Font File  ");
            EXPECT_EQ(get_le16(wfn, 15) + 256u, wfn.size());
        }
        // Nothing else appears: no temporary is left beside temp.wfn.
        std::set<std::string> expected_names = {"temp.wfn"};
        for (const input_file& file : test.files) {
            expected_names.insert(file.name);
        }
        EXPECT_EQ(names_in(dir.path()), expected_names);
        if (test.expects_error_message) {
            EXPECT_EQ(run.err.rfind("glymmer: temp.wfn", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("65532"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.back(), '\n');
        } else if (test.expected_status == 0 && test.wfn == wfn_after::written) {
            EXPECT_EQ(run.err, headless_sheet_stderr(test.args[0], read_file(dir / test.args[0])));
        } else if (test.expected_out.find("not found") != std::string::npos) {
            // Scripts see why, on standard error.
            EXPECT_EQ(run.err, "glymmer: " + test.args[0] + ": " + std::strerror(ENOENT) + "\n");
        } else if (test.files.size() == 1 && test.args.size() == 1 &&
                   test.args[0] == test.files[0].name) {
            EXPECT_EQ(run.err, check_failure_line(test.args[0], test.files[0].bytes));
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

// --screen names the screen: that one shows the sheet, or the run says why it
// cannot and ends with status 1, never falling back to another. The runs have
// no display and their output is a file, so only headless can start.
TEST(driver, a_named_screen_shows_the_sheet_or_says_why_it_cannot) {
    struct screen_case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err; // all of standard error
    };
    const screen_case cases[] = {
        {"headless, asked for: no notice", {"--screen", "headless", "font.001"}, 0, ""},
        {"nothing asked for: headless with its notice", {"font.001"}, 0, headless_notice},
        {"a window with no display",
         {"--screen=window", "font.001"},
         1,
         "glymmer: no window can be shown here: no display is named (DISPLAY, WAYLAND_DISPLAY "
         "or SDL_VIDEODRIVER), or SDL2 or the window program is missing\n"},
        {"the terminal with output to a file",
         {"font.001", "--screen", "terminal"},
         1,
         "glymmer: the sheet cannot be shown in the terminal: standard output is no terminal, "
         "or TERM is unset, empty or dumb\n"},
    };
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", valid_font());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, c.err);
        // The font is converted before any screen is tried.
        EXPECT_TRUE(file_exists(dir / "temp.wfn"));
    }
}
