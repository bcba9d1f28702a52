// The entries of the SCI1.1 map, one run per type after the type table. All
// resources lie in the one volume, resource.000.
//
//   +--------+--------+----------------------------------------------------+
//   | offset | size   |                                                    |
//   +--------+--------+----------------------------------------------------+
//   | 0      | 2      | word: the resource's number                        |
//   | 2      | 3      | 24-bit little-endian: offset of the resource's     |
//   |        |        | header in 2-byte units (headers start on even      |
//   |        |        | bytes)                                             |
//   +--------+--------+----------------------------------------------------+
//   ... sorted by number within each type.
#include <cstdio>

#include "archive/map_layouts.h"
#include "common/le16.h"

std::string read_sci11_entries(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                               int wanted_type, std::vector<map_entry>* entries) {
    for (const type_span& span : spans) {
        if ((span.end - span.begin) % sci11_entry_size != 0) {
            char problem[96];
            std::snprintf(problem, sizeof problem,
                          "the map's entries of type %d are not whole 5-byte entries", span.type);
            return problem;
        }
        if (wanted_type != any_type && span.type != wanted_type) {
            continue;
        }
        for (std::size_t at = span.begin; at < span.end; at += sci11_entry_size) {
            std::uint32_t units = static_cast<std::uint32_t>(read_le16(bytes + at + 2)) |
                                  static_cast<std::uint32_t>(bytes[at + 4]) << 16;
            entries->push_back({span.type, read_le16(bytes + at), 0, units * 2});
        }
    }
    return {};
}
