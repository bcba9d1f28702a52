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
//
// A resource listed twice is no damage: multi-disk games list shared
// resources once per disk, and later releases add changed resources under
// the same number. The interpreter of SCI0 and SCI01 games takes the first
// entry, that of SCI1.0 and SCI1.1 games the last; the map keeps only that
// one.
#include "archive/resource_map.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "archive/map_layouts.h"
#include "common/le16.h"

namespace {

bool entries_fit(const std::uint8_t* bytes, const std::vector<type_span>& spans,
                 std::size_t entry_size) {
    for (const type_span& span : spans) {
        if ((span.end - span.begin) % entry_size != 0) {
            return false;
        }
        // Sorted by number; a number given twice stays in order.
        int last = -1;
        for (std::size_t at = span.begin; at < span.end; at += entry_size) {
            int number = read_le16(bytes + at);
            if (number < last) {
                return false;
            }
            last = number;
        }
    }
    return true;
}

std::string read_sci1_map(const std::uint8_t* bytes, std::size_t size, int wanted_type,
                          resource_map* map) {
    std::vector<type_span> spans;
    std::string problem = read_type_table(bytes, size, &spans);
    if (!problem.empty()) {
        return problem;
    }
    bool six = entries_fit(bytes, spans, sci10_entry_size);
    bool five = !six && entries_fit(bytes, spans, sci11_entry_size);
    map->layout = five ? map_sci11 : map_sci10;
    return five ? read_sci11_entries(bytes, spans, wanted_type, &map->entries)
                : read_sci10_entries(bytes, spans, wanted_type, &map->entries);
}

std::string read_sci0_family(const std::uint8_t* bytes, std::size_t size, int wanted_type,
                             resource_map* map) {
    map->layout = has_sci01_volumes(bytes, size) ? map_sci01 : map_sci0;
    return read_sci0_map(bytes, size, map->layout, wanted_type, &map->entries);
}

// One slot per resource of a group: SCI0 entries hold the type and number in
// 16 bits; SCI1 entries come in one run per type, numbered in 16 bits.
constexpr std::size_t slot_count = 1 << 16;

std::size_t slot_of(map_layout layout, const map_entry& entry) {
    bool sci0 = layout == map_sci0 || layout == map_sci01;
    return static_cast<std::size_t>(sci0 ? entry.type << 11 | entry.number : entry.number);
}

// Keeps one entry per resource, in one pass: each slot holds where its
// resource's kept entry is (plus 1), and is cleared once its group is done.
// The slots come zeroed from calloc, whose fresh pages cost nothing until a
// slot on them is touched.
void drop_repeats(map_layout layout, std::vector<map_entry>* entries) {
    bool keep_last = layout == map_sci10 || layout == map_sci11;
    bool sci0 = !keep_last;
    std::unique_ptr<std::uint32_t, decltype(&std::free)> slots(
        static_cast<std::uint32_t*>(std::calloc(slot_count, sizeof(std::uint32_t))), &std::free);
    if (slots == nullptr) {
        throw std::bad_alloc();
    }
    std::uint32_t* kept_at = slots.get();
    std::size_t kept = 0;
    std::size_t group_start = 0;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        map_entry entry = (*entries)[i];
        if (!sci0 && kept > group_start && (*entries)[kept - 1].type != entry.type) {
            for (std::size_t k = group_start; k < kept; ++k) {
                kept_at[slot_of(layout, (*entries)[k])] = 0;
            }
            group_start = kept;
        }
        std::uint32_t& slot = kept_at[slot_of(layout, entry)];
        if (slot == 0) {
            (*entries)[kept] = entry;
            slot = static_cast<std::uint32_t>(++kept);
        } else if (keep_last) {
            (*entries)[slot - 1] = entry;
        }
    }
    entries->resize(kept);
}

} // namespace

std::string read_resource_map(const std::uint8_t* bytes, std::size_t size, resource_map* map,
                              int wanted_type) {
    map->entries.clear();
    if (size > max_map_size) {
        return "too large to be a resource map";
    }
    std::string problem = has_type_table(bytes, size)
                              ? read_sci1_map(bytes, size, wanted_type, map)
                              : read_sci0_family(bytes, size, wanted_type, map);
    if (problem.empty()) {
        drop_repeats(map->layout, &map->entries);
    }
    return problem;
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
