#include "driver/report.h"

#include <cstdio>

#include "common/exit_status.h"

int report_error(const std::string& problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "glymmer: %s\n", problem.c_str());
    return exit_failed;
}
