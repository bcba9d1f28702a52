// libFuzzer entry: arbitrary bytes as a BDF font through the strict reader,
// into an SCI font and back.
#include <cstddef>
#include <cstdint>

#include "fuzz/bdf_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("bdf_fuzz", check_bdf_input(data, size));
    return 0;
}
