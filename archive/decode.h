// What every decompressor of a game's resources reports. Each one reads a
// packed stream from memory into a buffer of exactly the size that the
// resource's header states, so that a damaged or hostile header cannot make
// it write or allocate more than it said.
#pragma once

#include <cstddef>
#include <cstdint>

enum decode_status {
    decode_ok,         // exactly out_size bytes made, and the stream ended there
    decode_cut_short,  // the input ended before out_size bytes were made
    decode_overflow,   // the stream goes on making bytes past out_size
    decode_bad_stream, // a code, length or distance the method cannot have
};

struct decode_result {
    decode_status status;
    std::size_t consumed; // input bytes read, up to and including the end code's last byte
    std::size_t made;     // output bytes written (never more than out_size)
};
