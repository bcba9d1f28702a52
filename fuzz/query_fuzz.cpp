// libFuzzer entry: a cut point and the bytes a terminal sent back to its
// query, through the answer reader and the key reader's matcher.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("query_fuzz", check_query_input(data, size));
    return 0;
}
