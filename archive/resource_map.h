// The resource map of a game: which resource lies in which volume, where.
// Four layouts are read, each recognised from the map's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum map_layout {
    map_sci0,  // 6-byte entries, 6-bit volume and 26-bit offset
    map_sci01, // the same entries with a 4-bit volume and a 28-bit offset
    map_sci10, // a type table, then 6-byte entries per type
    map_sci11, // a type table, then 5-byte entries in the single volume
};

inline constexpr int font_type = 7;

struct map_entry {
    int type;             // 0 to 31 (0 view, 1 picture, ... 7 font, ...)
    int number;           // 0 to 2,047 in SCI0 maps, to 65,535 in the later ones
    int volume;           // the NNN of resource.NNN
    std::uint32_t offset; // of the resource's header in that volume
};

struct resource_map {
    map_layout layout = map_sci0;
    // One per resource, the one the interpreter takes where the map lists a
    // resource more than once: the first in SCI0 and SCI01 maps, the last in
    // SCI1.0 and SCI1.1 maps.
    std::vector<map_entry> entries;
};

// The largest map read: every resource number of every type once, in the
// widest entries, is far below it. A larger file is no map.
inline constexpr std::size_t max_map_size = 1 << 20;

// Every type, for read_resource_map.
inline constexpr int any_type = -1;

// Reads the map's bytes, keeping the entries of wanted_type only (font_type
// for a listing of fonts), or all of them. The whole map is checked either
// way. Returns empty on success, else what is wrong, for a message that
// names the map's file.
std::string read_resource_map(const std::uint8_t* bytes, std::size_t size, resource_map* map,
                              int wanted_type = any_type);

const char* map_layout_name(map_layout layout);

// "font", "view", ...: the type's name in messages, or "type N".
std::string resource_type_name(int type);
