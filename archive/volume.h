// One resource of a volume file: found from its map entry, its header
// checked against the map and the file, and unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/game_folder.h"
#include "archive/resource_map.h"
#include "archive/volume_header.h"

// The volumes of one game that have been opened, each once, kept open for the
// resources that follow until close_volumes.
struct volume_set {
    std::map<int, open_file> files; // by volume number
};

void close_volumes(volume_set* volumes);

struct located_resource {
    map_layout layout;
    map_entry entry;
    std::string volume_name; // as spelled in the folder
    std::string volume_path;
    open_file volume; // held open by the volume_set
    resource_header header;
    std::uint64_t stream_at; // where the packed bytes start in the volume
};

// Finds the entry's volume, opening it into volumes unless it is open
// already, and reads and checks the resource's header: the resource the map
// names, a method this program reads, a stream inside the file. Returns
// empty, or the problem: "PATH: ...".
std::string locate_resource(const game_folder& folder, map_layout layout, const map_entry& entry,
                            volume_set* volumes, located_resource* resource);

// The resource unpacked, exactly header.unpacked_size bytes. Returns empty, or
// the problem.
std::string unpack_resource(const located_resource& resource, std::vector<std::uint8_t>* bytes);

// Only the first bytes, at most wanted: read from the volume when stored,
// otherwise unpacked until that many are made and no further.
std::string unpack_resource_head(const located_resource& resource, std::size_t wanted,
                                 std::vector<std::uint8_t>* bytes);
