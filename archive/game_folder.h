// The files of a game's folder, found whatever their case: DOS games come in
// capitals, copies made elsewhere often in small letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most volumes a map can name: SCI0 maps have 6 bits for the volume.
inline constexpr int max_volumes = 64;

struct game_folder {
    std::string path;               // as given, without a trailing slash
    std::vector<std::string> names; // of the entries, in the folder's own order
    std::string map_name;           // resource.map as spelled, or empty
    // resource.NNN as spelled, by NNN; empty where there is none. Where a
    // name is there in several cases, the first in byte order.
    std::vector<std::string> volume_names;
};

// Reads the folder's names once; every later lookup is in memory. False when
// the folder cannot be read.
bool open_game_folder(const std::string& path, game_folder* folder);

// The volume's name as spelled in the folder, or empty.
const std::string& find_volume_file(const game_folder& folder, int volume);

// The entry's name as it is spelled in the folder, for a name in small
// letters; empty when there is none. Searches every name: for a single
// lookup.
std::string find_game_file(const game_folder& folder, const std::string& lower_name);

std::string lower_case(std::string text);

// The whole file, if it holds at most max_size bytes. Returns empty, or the
// problem: "PATH: ...". A game's own files must be regular files; a file the
// user names may also be a pipe, read to its end.
std::string read_game_file(const std::string& path, std::size_t max_size,
                           std::vector<std::uint8_t>* bytes);
std::string read_named_file(const std::string& path, std::size_t max_size,
                            std::vector<std::uint8_t>* bytes);

// A file held open for reading pieces of it.
struct open_file {
    int descriptor = -1;
    std::uint64_t size = 0;
};

// Opens a regular file: a FIFO or a device among a game's files is refused
// instead of waited on. Returns empty, or the problem: "PATH: ...".
std::string open_for_reading(const std::string& path, open_file* file);
void close_file(open_file* file);

// Reads size bytes at offset, which the caller has checked lie in the file.
// False on a read error or when the file turns out shorter.
bool read_at(const open_file& file, std::uint64_t offset, std::size_t size, std::uint8_t* bytes);
