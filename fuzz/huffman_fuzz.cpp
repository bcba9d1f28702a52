// libFuzzer entry: an output size and a Huffman stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("huffman_fuzz", check_huffman_input(data, size));
    return 0;
}
