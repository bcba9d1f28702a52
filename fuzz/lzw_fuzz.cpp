// libFuzzer entry: an output size and an LZW stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("lzw_fuzz", check_lzw_input(data, size));
    return 0;
}
