// libFuzzer entry: arbitrary bytes as an SCI font through the reader and the
// converter.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("convert_fuzz", check_convert_input(data, size));
    return 0;
}
