// The PKWARE DCL implode method that later games pack their resources with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/decode.h"

// Unpacks in_size bytes of a DCL stream into out, at most out_size bytes. Never
// reads past in_size nor writes past out_size.
decode_result decode_dcl(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                         std::size_t out_size);
