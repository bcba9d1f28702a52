// The readers of each map layout, behind read_resource_map, which picks one.
// Each appends the map's entries in the map's order (only those of
// wanted_type, or all for any_type) and returns empty, or returns what is
// wrong anywhere in the map.
#pragma once

#include "archive/resource_map.h"

// SCI0 and the early SCI01 variant: map_sci0 or map_sci01 in layout.
std::string read_sci0_map(const std::uint8_t* bytes, std::size_t size, map_layout layout,
                          int wanted_type, std::vector<map_entry>* entries);

// True when the SCI0-family map, read with 6-bit volumes, has every volume a
// multiple of 4 and not all 0: it then has 4-bit volumes (map_sci01).
bool has_sci01_volumes(const std::uint8_t* bytes, std::size_t size);

// True when the map opens with a type table (the SCI1 layouts).
bool has_type_table(const std::uint8_t* bytes, std::size_t size);

// One type's run of entries, as the type table gives it.
struct type_span {
    int type;
    std::size_t begin;
    std::size_t end;
};

// The type table, checked: spans in order, inside the map.
std::string read_type_table(const std::uint8_t* bytes, std::size_t size,
                            std::vector<type_span>* spans);

// The bytes of one entry of the SCI1.0 and SCI1.1 layouts.
inline constexpr std::size_t sci10_entry_size = 6;
inline constexpr std::size_t sci11_entry_size = 5;

std::string read_sci10_entries(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                               int wanted_type, std::vector<map_entry>* entries);
std::string read_sci11_entries(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                               int wanted_type, std::vector<map_entry>* entries);
