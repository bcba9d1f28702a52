// The entries of the SCI1.0 map, one run per type after the type table.
//
//   +--------+--------+----------------------------------------------------+
//   | offset | size   |                                                    |
//   +--------+--------+----------------------------------------------------+
//   | 0      | 2      | word: the resource's number                        |
//   | 2      | 4      | dword: volume in the high 4 bits, offset of the    |
//   |        |        | resource's header in the low 28                    |
//   +--------+--------+----------------------------------------------------+
//   ... sorted by number within each type.
#include <cstdio>

#include "archive/map_layouts.h"
#include "common/le16.h"

std::string read_sci10_entries(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                               int wanted_type, std::vector<map_entry>* entries) {
    for (const type_span& span : spans) {
        // The table's bounds were checked against the map's size; a run
        // that is not whole entries is a damaged table.
        if ((span.end - span.begin) % sci10_entry_size != 0) {
            char problem[96];
            std::snprintf(problem, sizeof problem,
                          "the map's entries of type %d are not whole 6-byte entries", span.type);
            return problem;
        }
        if (wanted_type != any_type && span.type != wanted_type) {
            continue;
        }
        for (std::size_t at = span.begin; at < span.end; at += sci10_entry_size) {
            std::uint32_t place = static_cast<std::uint32_t>(read_le16(bytes + at + 2)) |
                                  static_cast<std::uint32_t>(read_le16(bytes + at + 4)) << 16;
            entries->push_back({span.type, read_le16(bytes + at), static_cast<int>(place >> 28),
                                place & 0x0FFFFFFF});
        }
    }
    return {};
}
