// The whole program on the real fonts beside the project: every valid font's
// sheet shows each glyph where the font's own widths and heights put it, and
// every damaged file runs to its end.
#include <gtest/gtest.h>

#include <string>

#include "sheet_support.h"
#include "support/test_support.h"

TEST(real_fonts, every_valid_font_shows_each_glyph_where_its_sizes_put_it) {
    std::vector<std::filesystem::path> fonts = shared_fonts("valid");
    if (fonts.empty()) {
        GTEST_SKIP() << "no real fonts beside the project";
    }
    for (const std::filesystem::path& font_path : fonts) {
        std::string name = font_path.filename().string();
        SCOPED_TRACE(name);
        std::string problem;
        model_font font = read_sci_model(read_file(font_path), problem);
        ASSERT_EQ(problem, "");

        temp_dir dir;
        int status = -1;
        byte_vector got = run_program_on_copy(dir, font_path, name, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(file_exists(dir / "temp.wfn"));
        ASSERT_FALSE(got.empty()) << "the sheet never entered graphics mode";
        byte_vector want = model_sheet(font, sheet_title(name));
        EXPECT_GT(count_ink(want), 500u);
        EXPECT_EQ(first_difference(got, want), "");

        // The same run through the program itself, its key read meeting the
        // end of standard input.
        program_result run = run_glymmer_binary(dir.path(), {name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, glymmer_banner);
    }
}

TEST(real_fonts, every_damaged_file_runs_to_its_end) {
    std::vector<std::filesystem::path> fonts = shared_fonts("damaged");
    if (fonts.empty()) {
        GTEST_SKIP() << "no damaged fonts beside the project";
    }
    for (const std::filesystem::path& font_path : fonts) {
        SCOPED_TRACE(font_path.filename().string());
        temp_dir dir;
        program_result run = run_glymmer_binary(dir.path(), {font_path.string()});
        EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n"
                                                        << run.err;
        EXPECT_EQ(run.out.substr(0, std::string(glymmer_banner).size()), glymmer_banner);
    }
}
