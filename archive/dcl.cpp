// Placeholder until the DCL decoder arrives: every DCL stream counts as one
// this program cannot read, so a game that packs its fonts this way gets a
// clean refusal rather than wrong bytes.
#include "archive/dcl.h"

decode_result decode_dcl(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                         std::size_t out_size) {
    (void)in;
    (void)in_size;
    (void)out;
    (void)out_size;
    return {decode_bad_stream, 0, 0};
}
