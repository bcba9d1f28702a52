// libFuzzer entry: arbitrary bytes as a WGT font, drawn and measured at arbitrary
// positions.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("draw_fuzz", check_draw_input(data, size));
    return 0;
}
