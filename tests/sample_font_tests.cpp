// The sample font in samples/: it is what its generator writes, a proportional
// SCI font with a shape for every printable character, and the program
// converts and shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "sheet_support.h"
#include "support/test_support.h"

namespace {

std::filesystem::path sample_font_path() {
    return source_dir() / "samples" / "sample.fnt";
}

// Runs the generator and returns its exit status.
int run_sample_font_maker(const std::filesystem::path& output) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(GLYMMER_SAMPLE_FONT_MAKER, GLYMMER_SAMPLE_FONT_MAKER, output.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int wait_status = 0;
    if (pid < 0 || waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) {
        return -1;
    }
    return WEXITSTATUS(wait_status);
}

} // namespace

TEST(sample_font, is_what_its_generator_writes) {
    temp_dir dir;
    ASSERT_EQ(run_sample_font_maker(dir / "sample.fnt"), 0);
    byte_vector checked_in = read_file(sample_font_path());
    ASSERT_FALSE(checked_in.empty()) << "samples/sample.fnt is missing";
    EXPECT_TRUE(read_file(dir / "sample.fnt") == checked_in)
        << "samples/sample.fnt is stale: rebuild it with make_sample_font";
}

TEST(sample_font, is_a_proportional_font_with_every_printable_shape) {
    byte_vector bytes = read_file(sample_font_path());
    ASSERT_GE(bytes.size(), sci_header_bytes);
    EXPECT_EQ(bytes[0], 0x87);
    EXPECT_EQ(get_le16(bytes, sci_count_at), 128);
    std::string problem;
    model_font font = read_sci_model(bytes, problem);
    ASSERT_EQ(problem, "");

    std::set<int> widths;
    int tallest = 0;
    for (int code = '!'; code <= '~'; ++code) {
        SCOPED_TRACE(std::string(1, static_cast<char>(code)));
        EXPECT_GT(count_ink(font[code].rows), 0u);
        widths.insert(font[code].width);
        tallest = std::max(tallest, font[code].height);
    }
    EXPECT_GE(widths.size(), 4u) << "the widths hardly vary";
    EXPECT_EQ(tallest, 11);
    EXPECT_EQ(count_ink(font[' '].rows), 0u);
}

TEST(sample_font, converts_and_shows_through_the_program) {
    temp_dir dir;
    program_result run = run_glymmer_binary(dir.path(), {sample_font_path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, glymmer_banner);
    EXPECT_TRUE(file_exists(dir / "temp.wfn"));
}

TEST(sample_font, sheet_shows_each_glyph_where_its_sizes_put_it) {
    std::string problem;
    model_font font = read_sci_model(read_file(sample_font_path()), problem);
    ASSERT_EQ(problem, "");

    temp_dir dir;
    int status = -1;
    byte_vector got = run_program_on_copy(dir, sample_font_path(), "sample.fnt", status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(got.empty()) << "the sheet never entered graphics mode";
    byte_vector want = model_sheet(font, sheet_title("sample.fnt"));
    EXPECT_GT(count_ink(want), 1000u);
    EXPECT_EQ(first_difference(got, want), "");
}
