#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(program, prints_usage_without_argument) {
    temp_dir dir;
    program_result run = run_glymmer_binary(dir.path(), {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, std::string(glymmer_banner) +
                           "\nUsage: GLYMMER font.xxx\n"
                           "\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n");
}
