// Replays, through the fuzz targets' own checks, every input that once made a
// target fail (fuzz/regressions/<target>/), and runs the same checks over the
// real fonts beside the project, so that each test run holds what the fuzzers
// once found.
#include <gtest/gtest.h>

#include <functional>

#include "fuzz/archive_checks.h"
#include "fuzz/bdf_checks.h"
#include "fuzz/dcl_checks.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/picture_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using check_function = std::string (*)(const std::uint8_t*, std::size_t);

struct fuzz_target {
    const char* name;
    check_function check;
};

const fuzz_target targets[] = {
    {"convert", check_convert_input},
    {"draw", check_draw_input},
    {"sheet", check_sheet_input},
    {"query", check_query_input},
    {"archive_map", check_archive_map_input},
    {"lzw", check_lzw_input},
    {"huffman", check_huffman_input},
    {"game", static_cast<check_function>(check_game_input)},
    {"bdf", check_bdf_input},
    {"dcl", check_dcl_input},
    {"chart", check_chart_input},
    {"proof", check_proof_input},
};

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string run_check(check_function check, const byte_vector& input) {
    return check(input.data(), input.size());
}

TEST(fuzz_regressions, kept_inputs_pass_their_checks) {
    std::size_t replayed = 0;
    for (const fuzz_target& target : targets) {
        for (const fs::path& file : files_in(source_dir() / "fuzz" / "regressions" / target.name)) {
            SCOPED_TRACE(std::string(target.name) + ": " + file.filename().string());
            EXPECT_EQ(run_check(target.check, read_file(file)), "");
            ++replayed;
        }
    }
    if (replayed == 0) {
        GTEST_SKIP() << "no regression inputs kept";
    }
}

// The drawing check on a real font needs a drawing program in front of it:
// a title-like text at the corners, where clipping matters.
byte_vector drawing_input(const byte_vector& font, std::uint8_t flags) {
    byte_vector input(draw_control_bytes, 0);
    input[0] = flags;
    input[1] = 15;
    input[10] = 3;
    const int positions[][2] = {{-4, -3}, {300, 190}, {1, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t at = 11 + i * draw_operation_bytes;
        input[at] = 1; // a text
        put_le16(input, at + 3, static_cast<std::uint16_t>(positions[i][0]));
        put_le16(input, at + 5, static_cast<std::uint16_t>(positions[i][1]));
        const char text[] = "Aj%\x7fg\x80q";
        input[at + 7] = 7;
        std::copy(text, text + 7, input.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    byte_vector image = expected_wgt_image(font.data(), font.size());
    input.insert(input.end(), image.begin(), image.end());
    return input;
}

TEST(fuzz_regressions, real_fonts_pass_every_check) {
    std::vector<fs::path> fonts = shared_fonts("valid");
    std::vector<fs::path> damaged = shared_fonts("damaged");
    fonts.insert(fonts.end(), damaged.begin(), damaged.end());
    if (fonts.empty()) {
        GTEST_SKIP() << "no fonts beside the project";
    }
    for (const fs::path& path : fonts) {
        SCOPED_TRACE(path.parent_path().filename().string() + "/" + path.filename().string());
        byte_vector font = read_file(path);
        EXPECT_EQ(run_check(check_convert_input, font), "");
        EXPECT_EQ(run_check(check_sheet_input, font), "");
        EXPECT_EQ(run_check(check_chart_input, font), "");
        byte_vector proof = {0, 1, static_cast<std::uint8_t>(font.size() & 0xFF),
                             static_cast<std::uint8_t>(font.size() >> 8)};
        proof.insert(proof.end(), font.begin(), font.end());
        for (char c :
             std::string("The quick brown fox\njumps over the lazy dog \xc3\xa9\xe2\x82\xac")) {
            proof.push_back(static_cast<std::uint8_t>(c));
        }
        EXPECT_EQ(run_check(check_proof_input, proof), "");
        if (expected_sci_check(font.data(), font.size()) == 0 &&
            expected_wgt_image(font.data(), font.size()).size() <= 65532) {
            EXPECT_EQ(run_check(check_draw_input, drawing_input(font, 0)), "");
            EXPECT_EQ(run_check(check_draw_input, drawing_input(font, 2)), "");
        }
    }
}

// The checks are only as good as their own reading of the formats: it must
// agree with small fonts worked out by hand.
TEST(fuzz_regressions, reference_conversion_matches_hand_worked_images) {
    sci_font_builder font;
    font.glyphs[0] = {5, 2, {0xF8, 0x88}};
    font.glyphs[1] = {9, 1, {0xAB, 0x80}};
    byte_vector sci = font.build();
    put_le16(sci, sci_offsets_at + 2 * 127, 0xFFFE); // code 127 read from the marker
    byte_vector image = expected_wgt_image(sci.data(), sci.size());

    // Records: code 0 (6 bytes), code 1 (6), codes 2 to 126 (4 each), code
    // 127 135 wide and as high as byte 1 says (0), so 4.
    ASSERT_EQ(image.size(), 17u + 6 + 6 + 125 * 4 + 4 + 256);
    EXPECT_EQ(byte_vector(image.begin() + 17, image.begin() + 35),
              (byte_vector{5, 0, 2, 0, 0xF8, 0x88, 9, 0, 1, 0, 0xAB, 0x80, 0, 0, 0, 0, 0, 0}));
    std::size_t table = get_le16(image, 15);
    EXPECT_EQ(table + 256, image.size());
    EXPECT_EQ(get_le16(image, table), 17);
    EXPECT_EQ(get_le16(image, table + 2), 23);
    EXPECT_EQ(get_le16(image, table + 2 * 127), table - 4);
    EXPECT_EQ(get_le16(image, table - 4), 135);

    sci_font_builder empty;
    byte_vector blank = empty.build();
    image = expected_wgt_image(blank.data(), blank.size());
    EXPECT_EQ(image.size(), 785u);
    EXPECT_EQ(get_le16(image, 15), 529);

    EXPECT_EQ(expected_sci_check(nullptr, 0), 1);
    EXPECT_EQ(expected_sci_check(blank.data(), 5), 2);
    put_le16(blank, sci_count_at, 0x8000);
    EXPECT_EQ(expected_sci_check(blank.data(), blank.size()), 2);
}

} // namespace
