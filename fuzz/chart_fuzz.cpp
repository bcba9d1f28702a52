// libFuzzer entry: arbitrary bytes through the chart check (picture_checks.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "fuzz/picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("chart_fuzz", check_chart_input(data, size));
    return 0;
}
