// libFuzzer entry: arbitrary bytes as the font file of a whole headless run.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("sheet_fuzz", check_sheet_input(data, size));
    return 0;
}
