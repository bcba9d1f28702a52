// The PKWARE DCL implode method that later games pack their resources with
// (methods 18, 19 and 20 of a volume header; all three are this one stream).
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/decode.h"

// Unpacks in_size bytes of a DCL stream into out, at most out_size bytes. Never
// reads past in_size nor writes past out_size, and allocates nothing: the
// window that copies reach back into is out itself.
//
//   decode_ok          out_size bytes made, then the end code
//   decode_cut_short   the input ran out first, or the end code came before
//                      out_size bytes (the stream is shorter than its header says)
//   decode_overflow    a literal or copy would make a byte past out_size; made
//                      is out_size, and out holds the bytes that fit
//   decode_bad_stream  a header that is not DCL, or a copy from before the
//                      first byte made
//
// consumed counts the input bytes read: through the end code's last byte when
// the stream ended, else up to the byte where decoding stopped.
decode_result decode_dcl(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                         std::size_t out_size);
