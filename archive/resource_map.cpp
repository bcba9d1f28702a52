// Which layout a map has, told from its bytes alone, and the checks that hold
// for every layout.
//
// SCI1 maps open with a type table, SCI0 maps with entries; see
// has_type_table. Between the two SCI1 layouts, the one whose entries divide
// every type's run and come out sorted by number is taken; 6-byte entries
// where both do. Between SCI0 and its SCI01 variant: volumes are numbered
// from 0 or 1 upwards, so a map read with 6-bit volumes whose every volume is
// a multiple of 4, and not all 0, is one with 4-bit volumes (its offsets, all
// below 64 MB, leave the two bits between the fields clear).
#include "archive/resource_map.h"

#include <algorithm>
#include <cstdio>

#include "archive/map_layouts.h"
#include "common/le16.h"

namespace {

bool entries_fit(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                 std::size_t entry_size) {
    for (const type_span& span : spans) {
        if ((span.end - span.begin) % entry_size != 0) {
            return false;
        }
        int last = -1;
        for (std::size_t at = span.begin; at < span.end; at += entry_size) {
            int number = read_le16(bytes + at);
            if (number <= last) {
                return false;
            }
            last = number;
        }
    }
    return true;
}

std::string read_sci1_map(const std::uint8_t* bytes, std::size_t size, resource_map* map) {
    std::vector<type_span> spans;
    std::string problem = read_type_table(bytes, size, &spans);
    if (!problem.empty()) {
        return problem;
    }
    bool six = entries_fit(bytes, spans, sci10_entry_size);
    bool five = !six && entries_fit(bytes, spans, sci11_entry_size);
    map->layout = five ? map_sci11 : map_sci10;
    return five ? read_sci11_entries(bytes, spans, &map->entries)
                : read_sci10_entries(bytes, spans, &map->entries);
}

map_layout sci0_split(const std::vector<map_entry>& entries) {
    bool any = false;
    for (const map_entry& entry : entries) {
        if (entry.volume % 4 != 0) {
            return map_sci0;
        }
        any = any || entry.volume != 0;
    }
    return any ? map_sci01 : map_sci0;
}

std::string read_sci0_family(const std::uint8_t* bytes, std::size_t size, resource_map* map) {
    std::string problem = read_sci0_map(bytes, size, map_sci0, &map->entries);
    if (!problem.empty() || sci0_split(map->entries) == map_sci0) {
        map->layout = map_sci0;
        return problem;
    }
    map->entries.clear();
    map->layout = map_sci01;
    return read_sci0_map(bytes, size, map_sci01, &map->entries);
}

// A resource listed twice would have two places to come from; the
// interpreter would take one, but which is not the map's to say.
std::string find_repeat(std::vector<map_entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const map_entry& a, const map_entry& b) {
        return a.type != b.type ? a.type < b.type : a.number < b.number;
    });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].type == entries[i - 1].type && entries[i].number == entries[i - 1].number) {
            char problem[96];
            std::snprintf(problem, sizeof problem, "the map lists %s.%03d twice",
                          resource_type_name(entries[i].type).c_str(), entries[i].number);
            return problem;
        }
    }
    return {};
}

} // namespace

std::string read_resource_map(const std::uint8_t* bytes, std::size_t size, resource_map* map) {
    map->entries.clear();
    if (size > max_map_size) {
        return "too large to be a resource map";
    }
    std::string problem = has_type_table(bytes, size) ? read_sci1_map(bytes, size, map)
                                                      : read_sci0_family(bytes, size, map);
    return problem.empty() ? find_repeat(map->entries) : problem;
}

const char* map_layout_name(map_layout layout) {
    switch (layout) {
    case map_sci0:
        return "SCI0";
    case map_sci01:
        return "SCI01";
    case map_sci10:
        return "SCI1.0";
    case map_sci11:
        return "SCI1.1";
    }
    return "?";
}

std::string resource_type_name(int type) {
    static const char* const names[] = {
        "view",  "pic",    "script",  "text",    "sound", "memory", "vocab",   "font", "cursor",
        "patch", "bitmap", "palette", "cdaudio", "audio", "sync",   "message", "map",  "heap"};
    if (type >= 0 && type < static_cast<int>(sizeof names / sizeof names[0])) {
        return names[type];
    }
    return "type" + std::to_string(type);
}
