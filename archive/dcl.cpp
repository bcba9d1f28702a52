// The DCL implode stream: a sliding-window copy coder with three fixed
// prefix codes, one for copy lengths, one for the high bits of copy
// distances and one for literals when the stream says they are coded.
//
//   byte 0    literal mode: 0 = each literal is 8 plain bits,
//                           1 = each literal is a literal code
//   byte 1    window bits w: 4, 5 or 6 (a window of 1024, 2048 or 4096 bytes)
//   byte 2..  the bit stream; each byte gives its bits from bit 0 up:
//
//             byte 2          byte 3
//             b0 b1 ... b7    b0 b1 ... b7    ...   <- order of reading
//
//   token     0 literal | 1 copy
//   literal   mode 0: 8 bits, the first one read is bit 0 of the byte
//             mode 1: a literal code, 4 to 13 bits
//   copy      length code  [length extra bits]  distance code  low bits
//             length code  2 to 7 bits giving a symbol s of 0..15:
//                            s <= 7: length = s + 2
//                            s >= 8: length = 2 + base(s) + (s - 7 extra bits),
//                                    base(8..15) = 8, 10, 14, 22, 38, 70, 134, 262
//             length 519   (s = 15, every extra bit set) ends the stream; nothing follows
//             distance     a distance code (2 to 8 bits) gives the high bits h (0..63);
//                          then 2 low bits when the length is 2, else w low bits:
//                          distance = (h << low bit count | low bits) + 1
//
// Extra and low bits are numbers whose first bit read is bit 0. A code is read
// one bit after another from its leftmost bit. Each of the three codes is
// complete, and within it the codes go down as (length, symbol) goes up: the
// first symbol of the shortest length has the all-ones code, and every
// bit pattern is some symbol, so a code can never be invalid; what a stream
// can get wrong is its header, a copy from before the first byte, or its end.
#include "archive/dcl.h"

#include <array>

namespace {

constexpr unsigned length_peek_bits = 7;
constexpr unsigned distance_peek_bits = 8;
// Literal codes run to 13 bits, but a table that long would be 16 KB of the
// program for a mode no game here uses; codes up to 8 bits are looked up, the
// longer ones (the rare bytes) are found bit by bit.
constexpr unsigned literal_peek_bits = 8;
constexpr unsigned longest_literal_code = 13;

// Code lengths by symbol, as the format fixes them.
constexpr std::uint8_t length_code_lengths[16] = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

constexpr std::uint8_t distance_code_lengths[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

constexpr std::uint8_t literal_code_lengths[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, //
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  //
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11, //
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  //
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,  //
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  //
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, //
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
};

constexpr unsigned length_base[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 22, 38, 70, 134, 262};
constexpr unsigned end_length = 519;

// One entry per pattern of the next peek_bits bits of the stream, as they sit
// in the bit buffer (first bit read lowest): the symbol whose code those
// bits start with, and the code's length, or length 0 where the code is
// longer than peek_bits. Built at compile time, so the decoder keeps no state
// between calls.
struct code_entry {
    std::uint8_t symbol;
    std::uint8_t length;
};

template <std::size_t symbols, unsigned peek_bits>
constexpr std::array<code_entry, (1u << peek_bits)>
build_code_table(const std::uint8_t (&lengths)[symbols]) {
    std::array<code_entry, (1u << peek_bits)> table{};
    unsigned code = 0;
    unsigned previous_length = 0;
    for (unsigned length = 1; length <= peek_bits; ++length) {
        for (std::size_t symbol = 0; symbol < symbols; ++symbol) {
            if (lengths[symbol] != length) {
                continue;
            }
            // Codes count down: the first of a length is all ones, and a
            // longer length starts just below the shorter one's last code.
            code = previous_length == 0 ? (1u << length) - 1
                                        : ((code + 1) << (length - previous_length)) - 1;
            previous_length = length;
            unsigned reversed = 0;
            for (unsigned bit = 0; bit < length; ++bit) {
                reversed |= ((code >> (length - 1 - bit)) & 1u) << bit;
            }
            for (unsigned fill = 0; fill < (1u << (peek_bits - length)); ++fill) {
                table[reversed | (fill << length)] = {static_cast<std::uint8_t>(symbol),
                                                      static_cast<std::uint8_t>(length)};
            }
            --code;
        }
    }
    return table;
}

constexpr auto length_table = build_code_table<16, length_peek_bits>(length_code_lengths);
constexpr auto distance_table = build_code_table<64, distance_peek_bits>(distance_code_lengths);
constexpr auto literal_table = build_code_table<256, literal_peek_bits>(literal_code_lengths);

// The literal code as counts per length and symbols in (length, symbol)
// order. Read with every bit inverted, the codes count up from all zeros as
// (length, symbol) goes up, so a code of length n is the symbol at its value
// less the first value of length n, after the symbols of shorter codes.
struct counted_code {
    std::array<std::uint16_t, longest_literal_code + 1> counts;
    std::array<std::uint8_t, 256> symbols;
};

constexpr counted_code count_literal_code() {
    counted_code code{};
    std::size_t next = 0;
    for (unsigned length = 1; length <= longest_literal_code; ++length) {
        for (unsigned symbol = 0; symbol < 256; ++symbol) {
            if (literal_code_lengths[symbol] == length) {
                ++code.counts[length];
                code.symbols[next++] = static_cast<std::uint8_t>(symbol);
            }
        }
    }
    return code;
}

constexpr counted_code literal_counts = count_literal_code();

// Bits are loaded a byte at a time and never from past in_size: near the end
// the buffer simply holds fewer bits, and every take checks that it has them.
struct bit_reader {
    const std::uint8_t* in;
    std::size_t size;
    std::size_t next; // the next byte to load
    std::uint64_t bits;
    unsigned count; // bits held in the buffer
};

// A token needs at most 1 + 7 + 8 + 8 + 6 = 30 bits; the buffer holds at
// least that much whenever the input has it.
void refill(bit_reader& reader) {
    while (reader.count <= 56 && reader.next < reader.size) {
        reader.bits |= std::uint64_t{reader.in[reader.next++]} << reader.count;
        reader.count += 8;
    }
}

// Input bytes read so far: the loaded bytes less the whole bytes still unread
// in the buffer, so a code ending inside a byte counts that byte.
std::size_t bytes_read(const bit_reader& reader) {
    return reader.next - reader.count / 8;
}

bool take_bits(bit_reader& reader, unsigned n, unsigned& value) {
    if (reader.count < n) {
        return false;
    }
    value = static_cast<unsigned>(reader.bits & ((std::uint64_t{1} << n) - 1));
    reader.bits >>= n;
    reader.count -= n;
    return true;
}

template <std::size_t entries>
bool take_code(bit_reader& reader, const std::array<code_entry, entries>& table, unsigned& symbol) {
    const code_entry& entry = table[reader.bits & (entries - 1)];
    if (entry.length == 0) {
        return false;
    }
    // Missing bits read as zeros; a code longer than what is left is a cut.
    if (reader.count < entry.length) {
        return false;
    }
    symbol = entry.symbol;
    reader.bits >>= entry.length;
    reader.count -= entry.length;
    return true;
}

bool take_literal_code(bit_reader& reader, unsigned& symbol) {
    if (take_code(reader, literal_table, symbol)) {
        return true;
    }
    unsigned code = 0;
    unsigned first = 0;
    unsigned before = 0; // symbols of shorter codes
    for (unsigned length = 1; length <= longest_literal_code && length <= reader.count; ++length) {
        code |= static_cast<unsigned>((reader.bits >> (length - 1)) & 1u) ^ 1u;
        const unsigned count = literal_counts.counts[length];
        if (code - first < count) {
            symbol = literal_counts.symbols[before + (code - first)];
            reader.bits >>= length;
            reader.count -= length;
            return true;
        }
        before += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    // The code is complete, so only a cut ends here.
    return false;
}

} // namespace

decode_result decode_dcl(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                         std::size_t out_size) {
    if (in_size < 2) {
        return {decode_cut_short, in_size, 0};
    }
    const unsigned literal_mode = in[0];
    const unsigned window_bits = in[1];
    // The only modes and windows the format has; any other header is some
    // other data, and its window bits would make distances past 4 KB.
    if (literal_mode > 1 || window_bits < 4 || window_bits > 6) {
        return {decode_bad_stream, 2, 0};
    }

    bit_reader reader{in, in_size, 2, 0, 0};
    std::size_t made = 0;
    for (;;) {
        refill(reader);
        unsigned is_copy = 0;
        if (!take_bits(reader, 1, is_copy)) {
            return {decode_cut_short, in_size, made};
        }
        if (is_copy == 0) {
            unsigned literal = 0;
            bool whole = literal_mode == 0 ? take_bits(reader, 8, literal)
                                           : take_literal_code(reader, literal);
            if (!whole) {
                return {decode_cut_short, in_size, made};
            }
            if (made == out_size) {
                return {decode_overflow, bytes_read(reader), made};
            }
            out[made++] = static_cast<std::uint8_t>(literal);
            continue;
        }

        unsigned symbol = 0;
        unsigned extra = 0;
        if (!take_code(reader, length_table, symbol) ||
            (symbol >= 8 && !take_bits(reader, symbol - 7, extra))) {
            return {decode_cut_short, in_size, made};
        }
        const unsigned length = 2 + length_base[symbol] + extra;
        if (length == end_length) {
            return {made == out_size ? decode_ok : decode_cut_short, bytes_read(reader), made};
        }

        unsigned high = 0;
        unsigned low = 0;
        const unsigned low_bits = length == 2 ? 2 : window_bits;
        if (!take_code(reader, distance_table, high) || !take_bits(reader, low_bits, low)) {
            return {decode_cut_short, in_size, made};
        }
        const std::size_t distance = ((std::size_t{high} << low_bits) | low) + 1;
        // A copy reaches back only into bytes already made: the window starts
        // empty, with nothing before the first byte.
        if (distance > made) {
            return {decode_bad_stream, bytes_read(reader), made};
        }
        // out_size is what the resource's header states: a copy that runs past
        // it is cut there and the stream reported as too long.
        const std::size_t room = out_size - made;
        const std::size_t count = length <= room ? length : room;
        // Byte by byte, since a copy may overlap the bytes it is making
        // (distance 1 repeats one byte).
        const std::uint8_t* from = out + (made - distance);
        std::uint8_t* to = out + made;
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
        made += count;
        if (count < length) {
            return {decode_overflow, bytes_read(reader), made};
        }
    }
}
