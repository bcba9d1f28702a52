#include "png/png_scaling.h"

#include <cstdint>

// The inverse of the covering rule in the header. The product can pass the
// range of int for the largest sides, so it is taken in 64 bits.
std::vector<int> nearest_sources(int source_side, int picture_side) {
    std::vector<int> sources(static_cast<std::size_t>(picture_side));
    for (int at = 0; at < picture_side; ++at) {
        std::int64_t source = (std::int64_t{source_side} * (at + 1) - 1) / picture_side;
        sources[static_cast<std::size_t>(at)] = static_cast<int>(source);
    }
    return sources;
}
