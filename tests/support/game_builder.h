// Game folders built in code: a resource map of any layout and its volumes,
// the resources packed by the test encoders, so that every byte of a damaged
// archive is the test's own choice.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/resource_map.h"
#include "support/test_support.h"

struct built_resource {
    int type = font_type;
    int number = 0;
    int method = 0;    // 0 stored, 1 LZW, 2 Huffman (SCI0), 18 DCL (SCI1.1)
    byte_vector plain; // the resource unpacked
    int volume = 1;    // ignored by SCI1.1, whose one volume is resource.000
};

struct built_game {
    map_layout layout = map_sci0;
    std::vector<map_entry> entries; // as the map lists them, in the resources' order
    byte_vector map;
    std::map<int, byte_vector> volumes;
};

// The resources laid out one after another in their volumes, each behind its
// header, and the map that lists them. streams gives, by the resource's index,
// a packed stream to take as it is instead of packing the plain bytes.
built_game build_game(map_layout layout, const std::vector<built_resource>& resources,
                      const std::map<std::size_t, byte_vector>& streams = {});

// Writes resource.map and resource.NNN into dir, the names upper-cased when
// capitals is set, as DOS games have them.
void write_game(const built_game& game, const std::filesystem::path& dir, bool capitals = false);

// A font resource (the bytes after 0x87 0x00) of 128 small glyphs whose rows
// differ from font to font with seed, with its line height set.
byte_vector font_resource(int seed, int line_height, int count = 128);

// The same as the file an extraction tool saves: 0x87 0x00, then the resource.
byte_vector font_file_of(const byte_vector& resource);
