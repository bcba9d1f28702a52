// Everything read from a volume is bounded by what its header states and
// checked against the file's size first, so a hostile header costs at most
// the bytes the file really holds.
#include "archive/volume.h"

#include <cstdint>
#include <cstdio>

#include "archive/compression.h"
#include "archive/dcl.h"
#include "archive/huffman.h"
#include "archive/lzw.h"

namespace {

// Enough of a packed stream for a font's first bytes in all but a contrived
// stream (a tree, or a run of resets, at its start); such a one is read whole.
constexpr std::size_t head_stream_bytes = 1024;

std::string volume_file_name(map_layout layout, int volume) {
    char name[24];
    std::snprintf(name, sizeof name, "resource.%03d", layout == map_sci11 ? 0 : volume);
    return name;
}

std::string resource_name(int type, int number) {
    char name[40];
    std::snprintf(name, sizeof name, "%s.%03d", resource_type_name(type).c_str(), number);
    return name;
}

std::string entry_name(const map_entry& entry) {
    return resource_name(entry.type, entry.number);
}

// The header's claims against the map and the file.
std::string check_header(const located_resource& resource, std::uint64_t volume_size) {
    const resource_header& header = resource.header;
    std::string name = entry_name(resource.entry);
    std::string where = resource.volume_path + ": " + name;
    if (header.type != resource.entry.type || header.number != resource.entry.number) {
        return where + ": the map places it at offset " + std::to_string(resource.entry.offset) +
               ", where the header is of " + resource_name(header.type, header.number);
    }
    // locate_resource saw the whole header inside the file, so stream_at is
    // at most its size; a stream longer than what follows would be read past
    // the file's end.
    std::uint64_t left = volume_size - resource.stream_at;
    if (header.packed_size > left) {
        return where + ": its header states " + std::to_string(header.packed_size) +
               " packed bytes, but only " + std::to_string(left) + " follow it";
    }
    compression_kind kind = compression_of(resource.layout, header.method);
    if (kind == compression_unread) {
        return where + ": packed with " + compression_name(resource.layout, header.method) +
               ", which this program does not unpack";
    }
    if (kind == compression_stored && header.packed_size != header.unpacked_size) {
        return where + ": stored, but its header states " + std::to_string(header.packed_size) +
               " packed and " + std::to_string(header.unpacked_size) + " unpacked bytes";
    }
    return {};
}

// The first `limit` bytes of the packed stream, or all of it when shorter.
std::string read_stream(const located_resource& resource, std::vector<std::uint8_t>* packed,
                        std::size_t limit = SIZE_MAX) {
    packed->resize(resource.header.packed_size < limit ? resource.header.packed_size : limit);
    bool whole = read_at(resource.volume, resource.stream_at, packed->size(), packed->data());
    return whole ? std::string() : resource.volume_path + ": read error";
}

decode_result decode(const located_resource& resource, const std::vector<std::uint8_t>& packed,
                     std::uint8_t* out, std::size_t out_size) {
    switch (compression_of(resource.layout, resource.header.method)) {
    case compression_lzw:
        return decode_lzw(packed.data(), packed.size(), out, out_size);
    case compression_huffman:
        return decode_huffman(packed.data(), packed.size(), out, out_size);
    case compression_dcl:
        return decode_dcl(packed.data(), packed.size(), out, out_size);
    case compression_stored:
    case compression_unread:
        break;
    }
    return {decode_bad_stream, 0, 0};
}

std::string describe_failure(const located_resource& resource, decode_result result) {
    std::string where = resource.volume_path + ": " + entry_name(resource.entry) + ": ";
    std::string stated = std::to_string(resource.header.unpacked_size);
    std::string method = compression_name(resource.layout, resource.header.method);
    switch (result.status) {
    case decode_cut_short:
        return where + "unpacks to only " + std::to_string(result.made) + " of the " + stated +
               " bytes its header states";
    case decode_overflow:
        return where + "unpacks to more than the " + stated + " bytes its header states";
    case decode_bad_stream:
        return where + "the " + method + " stream is damaged at byte " +
               std::to_string(result.consumed) + " of " +
               std::to_string(resource.header.packed_size);
    case decode_ok:
        break;
    }
    return {};
}

} // namespace

void close_volumes(volume_set* volumes) {
    for (auto& [number, file] : volumes->files) {
        close_file(&file);
    }
    volumes->files.clear();
}

std::string locate_resource(const game_folder& folder, map_layout layout, const map_entry& entry,
                            volume_set* volumes, located_resource* resource) {
    resource->layout = layout;
    resource->entry = entry;
    int number = layout == map_sci11 ? 0 : entry.volume;
    resource->volume_name = find_volume_file(folder, number);
    if (resource->volume_name.empty()) {
        return folder.path + "/" + volume_file_name(layout, entry.volume) +
               ": not found, though the map places " + entry_name(entry) + " there";
    }
    resource->volume_path = folder.path + "/" + resource->volume_name;
    auto held = volumes->files.find(number);
    if (held == volumes->files.end()) {
        open_file opened;
        std::string problem = open_for_reading(resource->volume_path, &opened);
        if (!problem.empty()) {
            return problem;
        }
        held = volumes->files.emplace(number, opened).first;
    }
    const open_file& volume = held->second;
    resource->volume = volume;
    std::size_t size = header_size(layout);
    // The whole header must lie in the file before any of it is read.
    if (entry.offset > volume.size || volume.size - entry.offset < size) {
        return resource->volume_path + ": " + entry_name(entry) + ": the map places it at offset " +
               std::to_string(entry.offset) + ", past the end of the volume (" +
               std::to_string(volume.size) + " bytes)";
    }
    std::uint8_t header_bytes[max_header_size];
    if (!read_at(volume, entry.offset, size, header_bytes)) {
        return resource->volume_path + ": read error";
    }
    std::string problem = read_resource_header(layout, header_bytes, &resource->header);
    if (!problem.empty()) {
        return resource->volume_path + ": " + entry_name(entry) + ": " + problem;
    }
    resource->stream_at = entry.offset + size;
    return check_header(*resource, volume.size);
}

std::string unpack_resource(const located_resource& resource, std::vector<std::uint8_t>* bytes) {
    std::vector<std::uint8_t> packed;
    std::string problem = read_stream(resource, &packed);
    if (!problem.empty()) {
        return problem;
    }
    if (compression_of(resource.layout, resource.header.method) == compression_stored) {
        *bytes = std::move(packed);
        return {};
    }
    // At most 65,535 bytes, the largest a header's word can state.
    bytes->assign(resource.header.unpacked_size, 0);
    decode_result result = decode(resource, packed, bytes->data(), bytes->size());
    return result.status == decode_ok ? std::string() : describe_failure(resource, result);
}

std::string unpack_resource_head(const located_resource& resource, std::size_t wanted,
                                 std::vector<std::uint8_t>* bytes) {
    std::size_t size =
        wanted < resource.header.unpacked_size ? wanted : resource.header.unpacked_size;
    if (compression_of(resource.layout, resource.header.method) == compression_stored) {
        bytes->resize(size);
        bool whole = read_at(resource.volume, resource.stream_at, size, bytes->data());
        return whole ? std::string() : resource.volume_path + ": read error";
    }
    // The start of the stream first; the whole of it only when that start
    // does not make the bytes wanted.
    std::vector<std::uint8_t> packed;
    std::string problem = read_stream(resource, &packed, head_stream_bytes);
    if (!problem.empty()) {
        return problem;
    }
    bytes->assign(size, 0);
    decode_result result = decode(resource, packed, bytes->data(), size);
    bool cut_by_us = packed.size() < resource.header.packed_size;
    if (cut_by_us && result.status == decode_cut_short) {
        problem = read_stream(resource, &packed);
        if (!problem.empty()) {
            return problem;
        }
        cut_by_us = false;
        result = decode(resource, packed, bytes->data(), size);
    }
    // Stopped early on purpose: the stream going on past the bytes wanted is
    // what a longer resource does, and a start of the stream read by this
    // function may end just where they are made.
    bool whole = size == resource.header.unpacked_size;
    bool made = result.made == size;
    if ((result.status == decode_ok && (whole || cut_by_us)) ||
        (result.status == decode_overflow && made && !whole)) {
        return {};
    }
    // A whole stream that ends at the bytes wanted is short of the rest.
    if (result.status == decode_ok) {
        result.status = decode_cut_short;
    }
    return describe_failure(resource, result);
}
