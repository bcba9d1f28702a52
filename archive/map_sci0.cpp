// The SCI0 map and its early SCI01 variant.
//
//   +--------+--------+----------------------------------------------------+
//   | offset | size   |                                                    |
//   +--------+--------+----------------------------------------------------+
//   | 0      | 2      | word: type in the high 5 bits, number in the low 11 |
//   | 2      | 4      | dword: SCI0  volume in the high 6 bits, offset in   |
//   |        |        |        the low 26                                   |
//   |        |        |        SCI01 volume in the high 4 bits, offset in   |
//   |        |        |        the low 28                                   |
//   +--------+--------+----------------------------------------------------+
//   ... one such entry per resource; six 0xFF bytes end the map. An entry
//   whose word is 0xFFFF and whose dword is not is padding. Bytes after the
//   end are not read.
#include <cstdio>

#include "archive/map_layouts.h"
#include "common/le16.h"

namespace {

constexpr std::size_t entry_size = 6;

std::uint32_t read_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(read_le16(bytes)) |
           static_cast<std::uint32_t>(read_le16(bytes + 2)) << 16;
}

} // namespace

bool has_sci01_volumes(const std::uint8_t* bytes, std::size_t size) {
    bool any = false;
    for (std::size_t at = 0; at + entry_size <= size; at += entry_size) {
        std::uint16_t word = read_le16(bytes + at);
        std::uint32_t place = read_le32(bytes + at + 2);
        if (word == 0xFFFF && place == 0xFFFFFFFF) {
            break;
        }
        if (word == 0xFFFF) {
            continue;
        }
        unsigned volume = place >> 26;
        if (volume % 4 != 0) {
            return false;
        }
        any = any || volume != 0;
    }
    return any;
}

std::string read_sci0_map(const std::uint8_t* bytes, std::size_t size, map_layout layout,
                          int wanted_type, std::vector<map_entry>* entries) {
    unsigned offset_bits = layout == map_sci01 ? 28 : 26;
    std::uint32_t offset_mask = (std::uint32_t{1} << offset_bits) - 1;
    // Entries are read only while a whole one is left in the file.
    for (std::size_t at = 0; at + entry_size <= size; at += entry_size) {
        std::uint16_t word = read_le16(bytes + at);
        std::uint32_t place = read_le32(bytes + at + 2);
        if (word == 0xFFFF && place == 0xFFFFFFFF) {
            return {};
        }
        if (word == 0xFFFF || (wanted_type != any_type && word >> 11 != wanted_type)) {
            continue;
        }
        entries->push_back({word >> 11, word & 0x7FF, static_cast<int>(place >> offset_bits),
                            place & offset_mask});
    }
    char problem[96];
    std::snprintf(problem, sizeof problem, "the map is cut short: no end mark in its %zu bytes",
                  size);
    return problem;
}
