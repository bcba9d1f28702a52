// The check behind the deflate fuzz target, shared by its libFuzzer entry and
// the replay of kept inputs in the test program. Returns an empty string when
// every check held, else a description of the first that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Two bytes of settings, then the data. Byte 0 picks the effort (bit 0) and,
// with byte 1, the row length that the matching tries one row up (0 to 511,
// 0 for none). The data, packed, must be one zlib stream that zlib inflates
// to exactly the data, ending where the stream ends, and no larger than a
// Huffman coding of the bytes one by one can be.
std::string check_deflate_input(const std::uint8_t* data, std::size_t size);
inline constexpr std::size_t deflate_setting_bytes = 2;
