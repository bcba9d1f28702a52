// The archive fuzz checks. A decoder is held to what any decoder of any
// stream must do: stay inside its buffers, make no more than it is allowed,
// report what it made, give the same bytes whatever room it is given, and
// give back exactly what an encoder packed.
#include "fuzz/archive_checks.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "archive/game.h"
#include "archive/huffman.h"
#include "archive/lzw.h"
#include "archive/map_layouts.h"
#include "archive/resource_map.h"
#include "archive/volume_header.h"

namespace {

std::string describe(const char* what, long long got, long long wanted) {
    return std::string(what) + ": got " + std::to_string(got) + ", wanted " +
           std::to_string(wanted);
}

// Codes written low bit first, as the LZW decoder reads them.
struct low_first_writer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    unsigned count = 0;

    void put(unsigned code, unsigned width) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    void finish() {
        if (count > 0) {
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        }
    }
};

// Bits written high bit first, as the Huffman decoder reads them.
struct high_first_writer {
    std::vector<std::uint8_t> bytes;
    unsigned count = 0;

    void put(unsigned value, unsigned width) {
        for (unsigned i = width; i-- > 0;) {
            if (count % 8 == 0) {
                bytes.push_back(0);
            }
            if ((value >> i) & 1) {
                bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
            }
            ++count;
        }
    }
};

// The decoder under test on a buffer with guard bytes behind the room it is
// given, so that a write past out_size shows without a sanitizer too.
constexpr std::size_t guard_bytes = 64;
constexpr std::uint8_t guard_value = 0xA7;

using decoder = decode_result (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t);

struct guarded_run {
    decode_result result;
    std::vector<std::uint8_t> out;
    std::string problem;
};

guarded_run run_guarded(decoder decode, const std::uint8_t* in, std::size_t in_size,
                        std::size_t out_size) {
    guarded_run run;
    run.out.assign(out_size + guard_bytes, guard_value);
    run.result = decode(in, in_size, run.out.data(), out_size);
    for (std::size_t at = out_size; at < run.out.size(); ++at) {
        if (run.out[at] != guard_value) {
            run.problem =
                describe("a byte written past out_size at", (long long)at, (long long)out_size);
            break;
        }
    }
    run.out.resize(out_size);
    if (run.problem.empty() && run.result.made > out_size) {
        run.problem =
            describe("made more than out_size", (long long)run.result.made, (long long)out_size);
    }
    if (run.problem.empty() && run.result.consumed > in_size) {
        run.problem = describe("consumed more than in_size", (long long)run.result.consumed,
                               (long long)in_size);
    }
    if (run.problem.empty() && run.result.status == decode_ok && run.result.made != out_size) {
        run.problem = describe("ok with a made count other than out_size",
                               (long long)run.result.made, (long long)out_size);
    }
    if (run.problem.empty() && run.result.status == decode_cut_short &&
        run.result.made >= out_size) {
        run.problem = "cut short with every byte made";
    }
    if (run.problem.empty() && run.result.status == decode_overflow &&
        run.result.made != out_size) {
        run.problem = "overflow before the output was full";
    }
    return run;
}

std::string check_decoder(decoder decode, const std::uint8_t* data, std::size_t size,
                          const std::vector<std::uint8_t>& packed) {
    if (size < decode_size_bytes) {
        return {};
    }
    std::size_t out_size = data[0] | static_cast<std::size_t>(data[1]) << 8;
    const std::uint8_t* in = data + decode_size_bytes;
    std::size_t in_size = size - decode_size_bytes;
    guarded_run full = run_guarded(decode, in, in_size, out_size);
    if (!full.problem.empty()) {
        return full.problem;
    }
    // With less room, the same bytes up to where the room ends: a decoder
    // whose output depended on its room would show it here.
    std::size_t made = full.result.made;
    for (std::size_t smaller : {made / 2, made > 0 ? made - 1 : 0}) {
        if (smaller >= made) {
            continue;
        }
        guarded_run part = run_guarded(decode, in, in_size, smaller);
        if (!part.problem.empty()) {
            return "with less room: " + part.problem;
        }
        if (part.result.status != decode_overflow) {
            return describe("status with less room than the stream makes", part.result.status,
                            decode_overflow);
        }
        if (!std::equal(part.out.begin(), part.out.begin() + static_cast<long>(part.result.made),
                        full.out.begin())) {
            return "with less room, other bytes";
        }
    }
    // The input itself, packed and unpacked again.
    guarded_run back = run_guarded(decode, packed.data(), packed.size(), in_size);
    if (!back.problem.empty()) {
        return "round trip: " + back.problem;
    }
    if (back.result.status != decode_ok) {
        return describe("round trip status", back.result.status, decode_ok);
    }
    if (back.result.consumed != packed.size()) {
        return describe("round trip consumed", (long long)back.result.consumed,
                        (long long)packed.size());
    }
    if (in_size > 0 && std::memcmp(back.out.data(), in, in_size) != 0) {
        return "round trip gave other bytes";
    }
    return {};
}

// An SCI0-family map written back from entries, for the round trip.
std::vector<std::uint8_t> write_sci0_map(const std::vector<map_entry>& entries, unsigned bits) {
    std::vector<std::uint8_t> bytes;
    for (const map_entry& entry : entries) {
        unsigned word =
            static_cast<unsigned>(entry.type) << 11 | static_cast<unsigned>(entry.number);
        std::uint32_t place = static_cast<std::uint32_t>(entry.volume) << bits | entry.offset;
        bytes.push_back(static_cast<std::uint8_t>(word));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(place >> shift));
        }
    }
    bytes.insert(bytes.end(), 6, 0xFF);
    return bytes;
}

std::string check_entry_ranges(const resource_map& map, std::size_t size) {
    bool sci0 = map.layout == map_sci0 || map.layout == map_sci01;
    std::size_t smallest = map.layout == map_sci11 ? 5 : 6;
    if (map.entries.size() * smallest > size) {
        return describe("more entries than the map has room for", (long long)map.entries.size(),
                        (long long)(size / smallest));
    }
    for (const map_entry& entry : map.entries) {
        int max_type = sci0 ? 31 : 0x7E;
        int max_number = sci0 ? 0x7FF : 0xFFFF;
        int max_volume = map.layout == map_sci0 ? 63 : map.layout == map_sci11 ? 0 : 15;
        if (entry.type < 0 || entry.type > max_type || entry.number < 0 ||
            entry.number > max_number || entry.volume < 0 || entry.volume > max_volume) {
            return "an entry outside its layout's fields";
        }
        if (map.layout == map_sci11 && entry.offset % 2 != 0) {
            return "an odd offset in a map that counts in 2-byte units";
        }
    }
    std::vector<std::pair<int, int>> ids;
    for (const map_entry& entry : map.entries) {
        ids.emplace_back(entry.type, entry.number);
    }
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) {
        return "a map read with an entry twice";
    }
    return {};
}

// The entry kept for each resource of an SCI0-family map is the first that
// the map lists, read from its bytes here; repeats says whether any was
// dropped.
std::string check_first_entries_kept(const std::uint8_t* data, std::size_t size,
                                     const resource_map& map, bool* repeats) {
    unsigned bits = map.layout == map_sci01 ? 28 : 26;
    std::map<std::pair<int, int>, std::pair<int, std::uint32_t>> first;
    std::size_t listed = 0;
    for (std::size_t at = 0; at + 6 <= size; at += 6) {
        unsigned word = static_cast<unsigned>(data[at] | data[at + 1] << 8);
        std::uint32_t place = static_cast<std::uint32_t>(data[at + 2]) |
                              static_cast<std::uint32_t>(data[at + 3]) << 8 |
                              static_cast<std::uint32_t>(data[at + 4]) << 16 |
                              static_cast<std::uint32_t>(data[at + 5]) << 24;
        if (word == 0xFFFF && place == 0xFFFFFFFF) {
            break;
        }
        if (word == 0xFFFF) {
            continue;
        }
        ++listed;
        first.emplace(std::make_pair(static_cast<int>(word >> 11), static_cast<int>(word & 0x7FF)),
                      std::make_pair(static_cast<int>(place >> bits),
                                     place & ((std::uint32_t{1} << bits) - 1)));
    }
    *repeats = listed != map.entries.size();
    if (first.size() != map.entries.size()) {
        return describe("resources kept against those listed", (long long)map.entries.size(),
                        (long long)first.size());
    }
    for (const map_entry& entry : map.entries) {
        auto found = first.find({entry.type, entry.number});
        if (found == first.end() || found->second.first != entry.volume ||
            found->second.second != entry.offset) {
            return "an SCI0 map's resource kept from another entry than its first";
        }
    }
    return {};
}

std::string check_headers(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[max_header_size] = {};
    std::memcpy(bytes, data, std::min(size, sizeof bytes));
    for (map_layout layout : {map_sci0, map_sci01, map_sci10, map_sci11}) {
        resource_header header;
        if (!read_resource_header(layout, bytes, &header).empty()) {
            continue;
        }
        if (header.size != header_size(layout) || header.size > max_header_size ||
            header.packed_size > 0xFFFF || header.unpacked_size > 0xFFFF ||
            header.number > 0xFFFF || header.type < 0) {
            return std::string("a header of ") + map_layout_name(layout) + " out of its fields";
        }
    }
    return {};
}

} // namespace

std::vector<std::uint8_t> encode_lzw_for_test(const std::uint8_t* data, std::size_t size,
                                              bool reset_when_full) {
    constexpr unsigned reset = 0x100, end = 0x101, first = 0x102, widest = 12;
    low_first_writer out;
    std::map<std::pair<unsigned, std::uint8_t>, unsigned> table;
    unsigned width = 9;
    unsigned next = first;
    // After each code, as the decoder does: the width grows when the next
    // code no longer fits, and the table takes the code's string and the
    // next byte.
    auto emit = [&](unsigned code, int following) {
        out.put(code, width);
        if (next >= (1u << width) && width < widest) {
            ++width;
        }
        if (next < (1u << width)) {
            if (following >= 0) {
                table[{code, static_cast<std::uint8_t>(following)}] = next;
            }
            ++next;
        }
        if (reset_when_full && next == (1u << widest) && following >= 0) {
            out.put(reset, width);
            table.clear();
            width = 9;
            next = first;
        }
    };
    if (size > 0) {
        unsigned string = data[0];
        for (std::size_t i = 1; i < size; ++i) {
            auto found = table.find({string, data[i]});
            if (found != table.end()) {
                string = found->second;
                continue;
            }
            emit(string, data[i]);
            string = data[i];
        }
        emit(string, -1);
    }
    out.put(end, width);
    out.finish();
    return out.bytes;
}

std::vector<std::uint8_t> encode_huffman_for_test(const std::uint8_t* data, std::size_t size) {
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) {
        ++counts[data[i]];
    }
    // The end byte: one the data does not hold, or else one that gets a leaf.
    int end_byte = -1;
    for (int value = 0; value < 256 && end_byte < 0; ++value) {
        if (counts[static_cast<std::size_t>(value)] == 0) {
            end_byte = value;
        }
    }
    std::vector<int> leaves;
    for (int value = 0; value < 256; ++value) {
        if (counts[static_cast<std::size_t>(value)] > 0) {
            leaves.push_back(value);
        }
    }
    std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    constexpr std::size_t most_leaves = 8;
    if (end_byte < 0) {
        end_byte = leaves.back();
        leaves.erase(leaves.end() - 1);
        leaves.insert(leaves.begin(), end_byte);
    }
    if (leaves.size() > most_leaves) {
        leaves.resize(most_leaves);
    }
    // A comb: inner node 2k sends a 0 to its leaf 2k + 1 and a 1 on to inner
    // node 2k + 2; the last inner node's 1 is the escape.
    std::vector<std::uint8_t> nodes;
    std::map<int, unsigned> leaf_depth;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        nodes.push_back(0);
        nodes.push_back(0x12); // 0: the leaf after it; 1: the next inner node
        nodes.push_back(static_cast<std::uint8_t>(leaves[k]));
        nodes.push_back(0);
        leaf_depth[leaves[k]] = static_cast<unsigned>(k);
    }
    nodes.push_back(0);
    nodes.push_back(0x10); // the last inner node: its 0 a leaf, its 1 the escape
    nodes.push_back(static_cast<std::uint8_t>(leaves.empty() ? end_byte : leaves[0]));
    nodes.push_back(0);
    unsigned escape_depth = static_cast<unsigned>(leaves.size());

    // Sized and copied into: GCC 12 warns falsely (-Warray-bounds) of an
    // insert at the end of a vector of two bytes.
    std::vector<std::uint8_t> packed(2 + nodes.size());
    packed[0] = static_cast<std::uint8_t>(nodes.size() / 2);
    packed[1] = static_cast<std::uint8_t>(end_byte);
    std::copy(nodes.begin(), nodes.end(), packed.begin() + 2);
    high_first_writer bits;
    auto put_escape = [&](int value) {
        bits.put((1u << (escape_depth + 1)) - 1, escape_depth + 1);
        bits.put(static_cast<unsigned>(value), 8);
    };
    for (std::size_t i = 0; i < size; ++i) {
        auto leaf = leaf_depth.find(data[i]);
        if (leaf != leaf_depth.end()) {
            // depth ones, then the zero that takes the leaf
            bits.put(((1u << leaf->second) - 1) << 1, leaf->second + 1);
        } else {
            put_escape(data[i]);
        }
    }
    put_escape(end_byte);
    packed.insert(packed.end(), bits.bytes.begin(), bits.bytes.end());
    return packed;
}

std::vector<std::uint8_t> write_map_for_test(map_layout layout,
                                             const std::vector<map_entry>& entries) {
    if (layout == map_sci0 || layout == map_sci01) {
        return write_sci0_map(entries, layout == map_sci01 ? 28 : 26);
    }
    std::vector<map_entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const map_entry& a, const map_entry& b) {
        return a.type != b.type ? a.type < b.type : a.number < b.number;
    });
    std::vector<int> types;
    for (const map_entry& entry : sorted) {
        if (types.empty() || types.back() != entry.type) {
            types.push_back(entry.type);
        }
    }
    std::size_t entry_size = layout == map_sci11 ? 5 : 6;
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> body;
    std::size_t body_at = 3 * (types.size() + 1);
    auto put_item = [&](int type, std::size_t at) {
        table.push_back(static_cast<std::uint8_t>(type));
        table.push_back(static_cast<std::uint8_t>(at));
        table.push_back(static_cast<std::uint8_t>(at >> 8));
    };
    std::size_t next = 0;
    for (int type : types) {
        put_item(0x80 + type, body_at + body.size());
        for (; next < sorted.size() && sorted[next].type == type; ++next) {
            const map_entry& entry = sorted[next];
            body.push_back(static_cast<std::uint8_t>(entry.number));
            body.push_back(static_cast<std::uint8_t>(entry.number >> 8));
            std::uint32_t place =
                layout == map_sci11 ? entry.offset / 2
                                    : static_cast<std::uint32_t>(entry.volume) << 28 | entry.offset;
            for (std::size_t i = 0; i + 2 < entry_size; ++i) {
                body.push_back(static_cast<std::uint8_t>(place >> (8 * i)));
            }
        }
    }
    put_item(0xFF, body_at + body.size());
    table.insert(table.end(), body.begin(), body.end());
    return table;
}

std::string check_lzw_input(const std::uint8_t* data, std::size_t size) {
    if (size < decode_size_bytes) {
        return {};
    }
    const std::uint8_t* plain = data + decode_size_bytes;
    std::size_t plain_size = size - decode_size_bytes;
    // Packed both ways: growing to 12-bit codes and staying there, and with
    // resets whenever the table is full.
    std::string problem =
        check_decoder(decode_lzw, data, size, encode_lzw_for_test(plain, plain_size, false));
    if (problem.empty()) {
        problem =
            check_decoder(decode_lzw, data, size, encode_lzw_for_test(plain, plain_size, true));
    }
    return problem;
}

std::string check_huffman_input(const std::uint8_t* data, std::size_t size) {
    if (size < decode_size_bytes) {
        return {};
    }
    return check_decoder(
        decode_huffman, data, size,
        encode_huffman_for_test(data + decode_size_bytes, size - decode_size_bytes));
}

std::string check_archive_map_input(const std::uint8_t* data, std::size_t size) {
    resource_map map;
    std::string problem = read_resource_map(data, size, &map);
    if (problem.empty()) {
        problem = check_entry_ranges(map, size);
        if (!problem.empty()) {
            return problem;
        }
        bool repeats = false;
        if (map.layout == map_sci0 || map.layout == map_sci01) {
            problem = check_first_entries_kept(data, size, map, &repeats);
            if (!problem.empty()) {
                return problem;
            }
        }
        // An SCI0-family map written back from its entries reads as the same
        // entries; padding, repeats and bytes after the end mark are gone
        // from it. Without the repeats, the volumes may tell the layouts
        // apart otherwise, so such a map is not written back.
        if ((map.layout == map_sci0 || map.layout == map_sci01) && !repeats) {
            std::vector<std::uint8_t> again =
                write_sci0_map(map.entries, map.layout == map_sci01 ? 28 : 26);
            resource_map reread;
            std::string problem_again = read_resource_map(again.data(), again.size(), &reread);
            // Written without the padding that led it, a map can open like a
            // type table; it is then another map.
            bool table_now = has_type_table(again.data(), again.size());
            if (!table_now) {
                if (!problem_again.empty()) {
                    return "written back, the map is refused: " + problem_again;
                }
                if (reread.layout != map.layout || reread.entries.size() != map.entries.size()) {
                    return "written back, the map reads otherwise";
                }
                for (std::size_t i = 0; i < map.entries.size(); ++i) {
                    const map_entry& a = map.entries[i];
                    const map_entry& b = reread.entries[i];
                    if (a.type != b.type || a.number != b.number || a.volume != b.volume ||
                        a.offset != b.offset) {
                        return "written back, entry " + std::to_string(i) + " reads otherwise";
                    }
                }
            }
        }
    } else if (problem.find('\n') != std::string::npos) {
        return "a problem of more than one line";
    }
    return check_headers(data, size);
}

namespace {

std::filesystem::path game_scratch;

void remove_game_scratch() {
    std::error_code error;
    std::filesystem::remove_all(game_scratch, error);
}

// One folder for the whole process, its files written anew for each input.
const std::filesystem::path& game_dir() {
    if (game_scratch.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glymmer-game-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        game_scratch = pattern;
        std::atexit(remove_game_scratch);
    }
    return game_scratch;
}

void write_bytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A refusal names a file of the game, on one line.
std::string check_refusal(const std::string& problem, const std::string& dir) {
    if (problem.find('\n') != std::string::npos) {
        return "a refusal of more than one line: " + problem;
    }
    if (problem.rfind(dir + "/resource.", 0) != 0) {
        return "a refusal that names no file of the game: " + problem;
    }
    return {};
}

} // namespace

std::string check_game_input(const std::uint8_t* data, std::size_t size) {
    std::size_t compared = 0;
    return check_game_input(data, size, &compared);
}

std::string check_game_input(const std::uint8_t* data, std::size_t size, std::size_t* compared) {
    *compared = 0;
    if (size < 2) {
        return {};
    }
    std::size_t map_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::filesystem::path& dir = game_dir();
    write_bytes(dir / "resource.map", data + 2, map_size);
    write_bytes(dir / "resource.000", data + 2 + map_size, size - 2 - map_size);
    write_bytes(dir / "resource.001", data + 2 + map_size, size - 2 - map_size);
    game_listing listing;
    std::string problem = list_game_fonts(dir.string(), &listing);
    if (!problem.empty()) {
        return check_refusal(problem, dir.string());
    }
    // A font that could not be listed is refused as a whole game would be.
    for (const std::string& failure : listing.failures) {
        problem = check_refusal(failure, dir.string());
        if (!problem.empty()) {
            return problem;
        }
    }
    int last = -1;
    for (const listed_font& listed : listing.fonts) {
        if (listed.number <= last) {
            return "fonts listed out of order";
        }
        last = listed.number;
        game_font font = read_game_font(dir.string(), listed.number);
        if (font.search == game_font_damaged) {
            // Only unpacking the whole stream shows some damage.
            problem = check_refusal(font.problem, dir.string());
            if (!problem.empty()) {
                return problem;
            }
            continue;
        }
        if (font.search != game_font_found) {
            return "a listed font that is not found: " + std::to_string(listed.number);
        }
        if (font.bytes.size() != listed.file_size) {
            return describe("a font's size against its listing", (long long)font.bytes.size(),
                            (long long)listed.file_size);
        }
        if (listed.head.size() > font.bytes.size() ||
            !std::equal(listed.head.begin(), listed.head.end(), font.bytes.begin())) {
            return "a font's first bytes differ from its listing's";
        }
        ++*compared;
    }
    return {};
}

std::vector<std::uint8_t> game_input_for_test(map_layout layout,
                                              const std::vector<test_resource>& resources) {
    std::vector<map_entry> entries;
    std::vector<std::uint8_t> volume;
    bool sci0 = layout == map_sci0 || layout == map_sci01;
    auto put_word = [&volume](unsigned value) {
        volume.push_back(static_cast<std::uint8_t>(value & 0xFF));
        volume.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    };
    for (const test_resource& resource : resources) {
        if (layout == map_sci11 && volume.size() % 2 != 0) {
            volume.push_back(0);
        }
        entries.push_back({resource.type, resource.number, layout == map_sci11 ? 0 : 1,
                           static_cast<std::uint32_t>(volume.size())});
        std::vector<std::uint8_t> packed =
            resource.method == 1
                ? encode_lzw_for_test(resource.plain.data(), resource.plain.size(), false)
            : resource.method == 2
                ? encode_huffman_for_test(resource.plain.data(), resource.plain.size())
                : resource.plain;
        if (sci0) {
            put_word(static_cast<unsigned>(resource.type << 11 | resource.number));
        } else {
            volume.push_back(static_cast<std::uint8_t>(0x80 + resource.type));
            put_word(static_cast<unsigned>(resource.number));
        }
        put_word(static_cast<unsigned>(packed.size() + (layout == map_sci11 ? 0 : 4)));
        put_word(static_cast<unsigned>(resource.plain.size()));
        put_word(static_cast<unsigned>(resource.method));
        volume.insert(volume.end(), packed.begin(), packed.end());
    }
    std::vector<std::uint8_t> map = write_map_for_test(layout, entries);
    // Sized and copied into, as the packed bytes above.
    std::vector<std::uint8_t> input(2 + map.size() + volume.size());
    input[0] = static_cast<std::uint8_t>(map.size() & 0xFF);
    input[1] = static_cast<std::uint8_t>(map.size() >> 8);
    std::copy(volume.begin(), volume.end(), std::copy(map.begin(), map.end(), input.begin() + 2));
    return input;
}
