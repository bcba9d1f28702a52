// libFuzzer entry: arbitrary bytes as data for the DCL round trip and as a
// DCL stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/dcl_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("dcl_fuzz", check_dcl_input(data, size));
    return 0;
}
