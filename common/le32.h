// Four bytes as one little-endian 32-bit word: byte 0 in the low bits. The
// compiler makes this a single load where the machine is little-endian.
#pragma once

#include <cstdint>

inline std::uint32_t read_le32_word(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}
