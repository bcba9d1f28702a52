// The Huffman method (method 2) of SCI0 resource volumes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/decode.h"

// Unpacks in_size bytes of a Huffman stream, its tree first, into out, at
// most out_size bytes. Never reads past in_size nor writes past out_size;
// allocates nothing.
decode_result decode_huffman(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                             std::size_t out_size);
