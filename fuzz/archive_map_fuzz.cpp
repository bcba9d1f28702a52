// libFuzzer entry: arbitrary bytes as a resource map and as volume headers.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("archive_map_fuzz", check_archive_map_input(data, size));
    return 0;
}
