// libFuzzer entry: a map and a volume as a game's folder, listed and each of
// its fonts read.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_checks.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    abort_on_failure("game_fuzz", check_game_input(data, size));
    return 0;
}
