// The header in front of each resource in a volume, all words little-endian.
//
// SCI0 and SCI01 (8 bytes):
//   +--------+------+------------------------------------------------------+
//   | 0      | 2    | type in the high 5 bits, number in the low 11         |
//   | 2      | 2    | packed size, counting the last two words of the       |
//   |        |      | header as well as the stream                          |
//   | 4      | 2    | unpacked size                                         |
//   | 6      | 2    | method                                                |
//   +--------+------+------------------------------------------------------+
//
// SCI1.0 (9 bytes):
//   +--------+------+------------------------------------------------------+
//   | 0      | 1    | 0x80 + type                                           |
//   | 1      | 2    | number                                                |
//   | 3      | 2    | packed size, counting the last two words too          |
//   | 5      | 2    | unpacked size                                         |
//   | 7      | 2    | method                                                |
//   +--------+------+------------------------------------------------------+
//
// SCI1.1 (9 bytes): the same fields, but the packed size counts the stream
// alone.
#include "archive/volume_header.h"

#include "common/le16.h"

namespace {

// The two words of the header that the older packed sizes count.
constexpr std::size_t counted_header_words = 4;

} // namespace

std::size_t header_size(map_layout layout) {
    return layout == map_sci0 || layout == map_sci01 ? 8 : 9;
}

std::string read_resource_header(map_layout layout, const std::uint8_t* bytes,
                                 resource_header* header) {
    header->size = header_size(layout);
    std::size_t packed = 0;
    if (layout == map_sci0 || layout == map_sci01) {
        std::uint16_t id = read_le16(bytes);
        header->type = id >> 11;
        header->number = id & 0x7FF;
        packed = read_le16(bytes + 2);
        header->unpacked_size = read_le16(bytes + 4);
        header->method = read_le16(bytes + 6);
    } else {
        // A type byte below 0x80 is no SCI1 header at all.
        if (bytes[0] < 0x80) {
            return "no resource header where the map points";
        }
        header->type = bytes[0] - 0x80;
        header->number = read_le16(bytes + 1);
        packed = read_le16(bytes + 3);
        header->unpacked_size = read_le16(bytes + 5);
        header->method = read_le16(bytes + 7);
    }
    if (layout == map_sci11) {
        header->packed_size = packed;
        return {};
    }
    // The packed size includes two header words, so it is at least 4.
    if (packed < counted_header_words) {
        return "a resource header states a packed size of " + std::to_string(packed) +
               ", less than the 4 header bytes it counts";
    }
    header->packed_size = packed - counted_header_words;
    return {};
}
