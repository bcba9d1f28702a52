// The header in front of each resource in a volume file, one shape per map
// layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/resource_map.h"

struct resource_header {
    int type;
    int number;
    std::size_t size;          // of the header itself; the packed bytes follow it
    std::size_t packed_size;   // bytes of the stream after the header
    std::size_t unpacked_size; // bytes the resource has once unpacked
    int method;                // compression method, in the layout's own numbering
};

// No header is longer.
inline constexpr std::size_t max_header_size = 9;

// How many bytes the layout's header takes: 8 or 9.
std::size_t header_size(map_layout layout);

// Reads a header from the first header_size(layout) bytes. Returns empty, or
// what is wrong with it.
std::string read_resource_header(map_layout layout, const std::uint8_t* bytes,
                                 resource_header* header);
