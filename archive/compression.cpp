// The methods by number. The same number means different methods in
// different layouts:
//
//   method  SCI0      SCI01     SCI1.0     SCI1.1
//   +-------+---------+---------+----------+------------+
//   | 0     | stored  | stored  | stored   | stored     |
//   | 1     | LZW     | LZW     | LZW      |            |
//   | 2     | Huffman | COMP3   | COMP3    |            |
//   | 3     |         | Huffman | method 3 |            |
//   | 4     |         |         | method 4 |            |
//   | 18-20 |         |         |          | DCL        |
//   +-------+---------+---------+----------+------------+
//
// COMP3, the later Huffman and the two unnamed SCI1.0 methods appear in no
// game this program was tried on, so they are named and refused rather than
// unpacked by a decoder that nothing has shown right.
#include "archive/compression.h"

compression_kind compression_of(map_layout layout, int method) {
    if (method == 0) {
        return compression_stored;
    }
    switch (layout) {
    case map_sci0:
        return method == 1   ? compression_lzw
               : method == 2 ? compression_huffman
                             : compression_unread;
    case map_sci01:
    case map_sci10:
        return method == 1 ? compression_lzw : compression_unread;
    case map_sci11:
        return method >= 18 && method <= 20 ? compression_dcl : compression_unread;
    }
    return compression_unread;
}

std::string compression_name(map_layout layout, int method) {
    switch (compression_of(layout, method)) {
    case compression_stored:
        return "stored";
    case compression_lzw:
        return "LZW";
    case compression_huffman:
        return "Huffman";
    case compression_dcl:
        return "DCL";
    case compression_unread:
        break;
    }
    if ((layout == map_sci01 || layout == map_sci10) && method == 2) {
        return "COMP3";
    }
    if (layout == map_sci01 && method == 3) {
        return "SCI01 Huffman";
    }
    return "method " + std::to_string(method);
}
