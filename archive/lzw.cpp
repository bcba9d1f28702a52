// The LZW method of resource volumes.
//
// The stream is a run of codes packed low bit first: the first code sits in
// the low bits of the first byte. Codes start 9 bits wide and grow to 12.
//
//   code        meaning
//   +-----------+------------------------------------------------------------+
//   | 0 - 255   | that byte                                                  |
//   | 256       | reset: the table is emptied, codes are 9 bits wide again   |
//   | 257       | end of the stream                                          |
//   | 258 -     | a string of the table                                      |
//   +-----------+------------------------------------------------------------+
//
// After each code that makes bytes, the table gains the string that code
// made followed by the first byte of the string of the next code. When the
// next free code no longer fits in the current width, the width grows by a
// bit first, up to 12; at 12 bits with all 4,096 codes taken the table stays
// as it is until a reset.
//
// Every string of the table is a run of bytes already made, so it is kept as
// a position and a length in the output instead of as bytes of its own: the
// decoder needs no memory besides the output and a table of fixed size.
#include "archive/lzw.h"

namespace {

constexpr unsigned code_reset = 0x100;
constexpr unsigned code_end = 0x101;
constexpr unsigned first_free_code = 0x102;
constexpr unsigned first_width = 9;
constexpr unsigned widest = 12;
constexpr unsigned table_size = 1u << widest;

struct table_string {
    std::size_t at;     // where in the output the string starts
    std::size_t length; // its bytes, the last one being the first of the next code's string
};

// Codes taken low bit first out of the input, with the bytes read so far.
struct code_reader {
    const std::uint8_t* in;
    std::size_t in_size;
    std::size_t next_byte = 0;
    std::uint32_t bits = 0;
    unsigned bit_count = 0;

    // False when the input ends before the whole code.
    bool read(unsigned width, unsigned* code) {
        while (bit_count < width) {
            if (next_byte >= in_size) {
                return false;
            }
            bits |= static_cast<std::uint32_t>(in[next_byte++]) << bit_count;
            bit_count += 8;
        }
        *code = bits & ((1u << width) - 1);
        bits >>= width;
        bit_count -= width;
        return true;
    }
};

} // namespace

decode_result decode_lzw(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                         std::size_t out_size) {
    // A fixed table on the stack: 4,096 entries whatever the stream says.
    table_string table[table_size];
    code_reader reader{in, in_size};
    unsigned width = first_width;
    unsigned next_code = first_free_code;
    std::size_t made = 0;
    for (;;) {
        unsigned code = 0;
        if (!reader.read(width, &code)) {
            // An input that ends once every byte is made ends the stream as
            // an end code would.
            return {made == out_size ? decode_ok : decode_cut_short, reader.next_byte, made};
        }
        if (code == code_end) {
            return {made == out_size ? decode_ok : decode_cut_short, reader.next_byte, made};
        }
        if (code == code_reset) {
            width = first_width;
            next_code = first_free_code;
            continue;
        }
        // A code past the last one given out names no string yet.
        if (code >= next_code) {
            return {decode_bad_stream, reader.next_byte, made};
        }
        std::size_t start = made;
        std::size_t length = 1;
        if (code < code_reset) {
            if (made == out_size) {
                return {decode_overflow, reader.next_byte, made};
            }
            out[made++] = static_cast<std::uint8_t>(code);
        } else {
            // Forward, a byte at a time: the string's last byte can be the
            // first one this copy writes.
            length = table[code].length;
            std::size_t from = table[code].at;
            for (std::size_t i = 0; i < length; ++i) {
                if (made == out_size) {
                    return {decode_overflow, reader.next_byte, made};
                }
                out[made++] = out[from + i];
            }
        }
        if (next_code >= (1u << width) && width < widest) {
            ++width;
        }
        if (next_code < (1u << width)) {
            table[next_code++] = {start, length + 1};
        }
    }
}
