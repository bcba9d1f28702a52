// Big-endian 32-bit words, the integers of a PNG file's chunks. Written
// through this helper, never by laying a struct over the bytes.
#pragma once

#include <cstdint>

inline void write_be32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
    bytes[2] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(value & 0xFF);
}
