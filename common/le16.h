// Little-endian 16-bit words, the only integer type of both font formats.
// Every word of a file goes through these helpers; no struct is ever laid
// over file bytes.
#pragma once

#include <cstdint>
#include <cstdio>

inline std::uint16_t read_le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void write_le16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// A word read from a stream: 0 to 65,535, or -1 when either byte is missing.
inline int read_le16(std::FILE* stream) {
    int low = std::fgetc(stream);
    int high = std::fgetc(stream);
    if (low == EOF || high == EOF) {
        return -1;
    }
    return low | (high << 8);
}

// Returns false when the stream refused a byte.
inline bool write_le16(std::FILE* stream, std::uint16_t value) {
    std::uint8_t bytes[2];
    write_le16(bytes, value);
    return std::fwrite(bytes, 1, 2, stream) == 2;
}
