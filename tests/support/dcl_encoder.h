// A DCL implode encoder for the tests and the fuzz target: it writes the
// format from the codes as the format's description lists them, bit string
// by bit string, so that a stream it makes checks the decoder's own way of
// building its codes rather than agreeing with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One token of a stream: a literal (length 0) or a copy of length 2 to 518
// bytes from distance bytes back.
struct dcl_token {
    unsigned length = 0;
    unsigned distance = 0;
    std::uint8_t literal = 0;
};

inline dcl_token dcl_literal(std::uint8_t byte) {
    return {0, 0, byte};
}
inline dcl_token dcl_copy(unsigned length, unsigned distance) {
    return {length, distance, 0};
}

inline constexpr unsigned dcl_longest_copy = 518;

// The stream of these tokens: the header (literal_mode 0 for plain literals,
// 1 for coded ones; window_bits 4, 5 or 6), the tokens, and the end code
// unless end_code is false, padded with zero bits to a whole byte. Writes
// whatever it is given, even a copy the format cannot hold, so that tests can
// build bad streams; a length outside 2..518 or a distance too far for its
// low bits is written with its bits cut to fit.
std::vector<std::uint8_t> encode_dcl_tokens(unsigned literal_mode, unsigned window_bits,
                                            const std::vector<dcl_token>& tokens,
                                            bool end_code = true);

// The tokens a greedy matcher finds for these bytes: the longest copy within
// the window (at most 256 back for a copy of 2), else a literal.
std::vector<dcl_token> find_dcl_tokens(unsigned window_bits, const std::uint8_t* data,
                                       std::size_t size);

// find_dcl_tokens, then encode_dcl_tokens.
std::vector<std::uint8_t> encode_dcl(unsigned literal_mode, unsigned window_bits,
                                     const std::uint8_t* data, std::size_t size);
