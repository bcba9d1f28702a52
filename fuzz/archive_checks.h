// The checks of the archive fuzz targets, and the small encoders that they and
// the tests pack streams with. What a decoder must give back is known from
// the bytes that were packed, never from a second reading of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/resource_map.h"

// Bytes packed as the LZW method packs them. With reset_when_full, a reset
// code follows each time the table fills, and the packing starts over.
std::vector<std::uint8_t> encode_lzw_for_test(const std::uint8_t* data, std::size_t size,
                                              bool reset_when_full);

// Bytes packed as the Huffman method packs them: the most frequent bytes get
// leaves along one branch of the tree, all others go as escaped literals, and
// an escaped end byte ends the stream.
std::vector<std::uint8_t> encode_huffman_for_test(const std::uint8_t* data, std::size_t size);

// A map of the layout that lists these entries; SCI1 maps group them by type
// and sort them by number as the interpreter needs. Entries of SCI1.1 maps
// must have even offsets.
std::vector<std::uint8_t> write_map_for_test(map_layout layout,
                                             const std::vector<map_entry>& entries);

// Arbitrary bytes as a resource map, and slices of them as volume headers.
std::string check_archive_map_input(const std::uint8_t* data, std::size_t size);

// Two bytes of the output size wanted (little-endian), then an LZW stream:
// the decoder's bounds and its agreement with itself at smaller sizes; then
// the same bytes packed by the encoder above must come back whole.
std::string check_lzw_input(const std::uint8_t* data, std::size_t size);

// The same for the Huffman method.
std::string check_huffman_input(const std::uint8_t* data, std::size_t size);

inline constexpr std::size_t decode_size_bytes = 2;

// Two bytes of the map's length (little-endian, cut to what follows), the
// map, then one volume, written to a folder as resource.map and as both
// resource.000 and resource.001: a game listed and each of its fonts read.
// The listing and the reading of a font go different ways (the first bytes
// unpacked, or all of them) and must agree on the font's size and first
// bytes; every refusal is one line that names a file of the game.
std::string check_game_input(const std::uint8_t* data, std::size_t size);
// The same, counting the fonts whose listing and reading were compared.
std::string check_game_input(const std::uint8_t* data, std::size_t size, std::size_t* compared);

// One resource of a game for check_game_input: its plain bytes packed with
// the method (0 stored, 1 LZW, 2 Huffman) by the encoders above.
struct test_resource {
    int type;
    int number;
    int method;
    std::vector<std::uint8_t> plain;
};

// The input of check_game_input for a game of these resources, all in the
// one volume (volume 1, or 0 for SCI1.1).
std::vector<std::uint8_t> game_input_for_test(map_layout layout,
                                              const std::vector<test_resource>& resources);
