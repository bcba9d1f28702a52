// The compression methods of each layout, and which of them this program
// unpacks.
#pragma once

#include <string>

#include "archive/resource_map.h"

enum compression_kind {
    compression_stored,
    compression_lzw,
    compression_huffman,
    compression_dcl,
    compression_unread, // a method no game at hand uses, or none known
};

compression_kind compression_of(map_layout layout, int method);

// The method's name for the listing and for messages: "stored", "LZW",
// "Huffman", "DCL", "COMP3", ... or "method N".
std::string compression_name(map_layout layout, int method);
