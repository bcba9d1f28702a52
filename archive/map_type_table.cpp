// The type table that opens the SCI1.0 and SCI1.1 maps.
//
//   +--------+--------+----------------------------------------------------+
//   | offset | size   |                                                    |
//   +--------+--------+----------------------------------------------------+
//   | 0      | 1      | 0x80 + type                                        |
//   | 1      | 2      | word: where in the map that type's entries start   |
//   +--------+--------+----------------------------------------------------+
//   ... one item per type present, in rising order of type; an item of type
//   byte 0xFF ends the table, its word the end of the last type's entries.
//   Each type's entries run from its own word to the next item's. The first
//   entries need not follow the table at once.
#include <cstdio>

#include "archive/map_layouts.h"
#include "common/le16.h"

namespace {

constexpr std::size_t item_size = 3;
constexpr int table_end = 0xFF;
constexpr int type_base = 0x80;

} // namespace

// Recognised by its shape alone: type bytes from 0x80 on, rising, ended by
// 0xFF, with the first entries behind the table. An SCI0 map, whose
// first bytes are a resource number and an offset, does not look like that.
bool has_type_table(const std::uint8_t* bytes, std::size_t size) {
    int last_type = type_base - 1;
    for (std::size_t at = 0; at + item_size <= size; at += item_size) {
        int type = bytes[at];
        if (type == table_end) {
            // Some maps keep a few bytes between the table and the first
            // entries; none start inside the table or after the map's end.
            std::size_t first = read_le16(bytes + 1);
            return at > 0 && first >= at + item_size && first <= read_le16(bytes + at + 1);
        }
        if (type <= last_type) {
            return false;
        }
        last_type = type;
    }
    return false;
}

std::string read_type_table(const std::uint8_t* bytes, std::size_t size,
                            std::vector<type_span>* spans) {
    char problem[120];
    for (std::size_t at = 0; at + item_size <= size; at += item_size) {
        int type = bytes[at];
        std::size_t begin = read_le16(bytes + at + 1);
        if (!spans->empty()) {
            // A type whose entries started after the next type's (or after
            // the end) would have a negative count.
            if (begin < spans->back().begin) {
                std::snprintf(problem, sizeof problem,
                              "the map's type table goes backwards at byte %zu", at);
                return problem;
            }
            spans->back().end = begin;
        }
        if (type != table_end) {
            spans->push_back({type - type_base, begin, begin});
            continue;
        }
        // The last type's entries end where the table says; a map that stops
        // before has lost entries.
        if (begin > size) {
            std::snprintf(problem, sizeof problem,
                          "the map is cut short: its entries reach byte %zu of %zu", begin, size);
            return problem;
        }
        return {};
    }
    return "the map is cut short: its type table has no end";
}
