// libFuzzer entry: two bytes of settings and the bytes to pack.
#include <cstddef>
#include <cstdint>

#include "fuzz/deflate_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("deflate_fuzz", check_deflate_input(data, size));
    return 0;
}
