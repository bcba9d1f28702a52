// Eight bytes as one little-endian 64-bit word: byte 0 in the low bits. The
// compiler makes this a single load where the machine is little-endian.
#pragma once

#include <cstdint>

inline std::uint64_t read_le64(const std::uint8_t* bytes) {
    return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 | std::uint64_t{bytes[2]} << 16 |
           std::uint64_t{bytes[3]} << 24 | std::uint64_t{bytes[4]} << 32 |
           std::uint64_t{bytes[5]} << 40 | std::uint64_t{bytes[6]} << 48 |
           std::uint64_t{bytes[7]} << 56;
}
