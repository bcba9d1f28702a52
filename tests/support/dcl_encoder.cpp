// The encoder's codes are the description's tables written out as code
// values, leftmost bit highest, with their lengths.
#include "support/dcl_encoder.h"

#include <algorithm>

namespace {

struct code {
    std::uint16_t bits;
    std::uint8_t length;
};

// Copy lengths 2 to 9 have a code each; longer ones share a code with extra bits.
const code length_codes[16] = {
    {0x5, 3}, {0x3, 2}, {0x4, 3}, {0x3, 3}, {0x5, 4}, {0x4, 4}, {0x3, 4}, {0x5, 5},
    {0x4, 5}, {0x3, 5}, {0x2, 5}, {0x3, 6}, {0x2, 6}, {0x1, 6}, {0x1, 7}, {0x0, 7},
};

const code distance_codes[64] = {
    {0x03, 2}, {0x0b, 4}, {0x0a, 4}, {0x13, 5}, {0x12, 5}, {0x11, 5}, {0x10, 5}, {0x1f, 6},
    {0x1e, 6}, {0x1d, 6}, {0x1c, 6}, {0x1b, 6}, {0x1a, 6}, {0x19, 6}, {0x18, 6}, {0x17, 6},
    {0x16, 6}, {0x15, 6}, {0x14, 6}, {0x13, 6}, {0x12, 6}, {0x11, 6}, {0x21, 7}, {0x20, 7},
    {0x1f, 7}, {0x1e, 7}, {0x1d, 7}, {0x1c, 7}, {0x1b, 7}, {0x1a, 7}, {0x19, 7}, {0x18, 7},
    {0x17, 7}, {0x16, 7}, {0x15, 7}, {0x14, 7}, {0x13, 7}, {0x12, 7}, {0x11, 7}, {0x10, 7},
    {0x0f, 7}, {0x0e, 7}, {0x0d, 7}, {0x0c, 7}, {0x0b, 7}, {0x0a, 7}, {0x09, 7}, {0x08, 7},
    {0x0f, 8}, {0x0e, 8}, {0x0d, 8}, {0x0c, 8}, {0x0b, 8}, {0x0a, 8}, {0x09, 8}, {0x08, 8},
    {0x07, 8}, {0x06, 8}, {0x05, 8}, {0x04, 8}, {0x03, 8}, {0x02, 8}, {0x01, 8}, {0x00, 8},
};

const code literal_codes[256] = {
    {0x0049, 11}, {0x007f, 12}, {0x007e, 12}, {0x007d, 12}, {0x007c, 12}, {0x007b, 12},
    {0x007a, 12}, {0x0079, 12}, {0x0078, 12}, {0x001d, 8},  {0x0023, 7},  {0x0077, 12},
    {0x0076, 12}, {0x0022, 7},  {0x0075, 12}, {0x0074, 12}, {0x0073, 12}, {0x0072, 12},
    {0x0071, 12}, {0x0070, 12}, {0x006f, 12}, {0x006e, 12}, {0x006d, 12}, {0x006c, 12},
    {0x006b, 12}, {0x006a, 12}, {0x0049, 13}, {0x0069, 12}, {0x0068, 12}, {0x0067, 12},
    {0x0066, 12}, {0x0065, 12}, {0x000f, 4},  {0x0029, 10}, {0x001c, 8},  {0x0064, 12},
    {0x0028, 10}, {0x0063, 12}, {0x0027, 10}, {0x001b, 8},  {0x0021, 7},  {0x0020, 7},
    {0x001a, 8},  {0x001b, 9},  {0x001f, 7},  {0x0025, 6},  {0x001e, 7},  {0x0019, 8},
    {0x001d, 7},  {0x0024, 6},  {0x001c, 7},  {0x001b, 7},  {0x001a, 7},  {0x0019, 7},
    {0x0018, 8},  {0x0018, 7},  {0x0017, 7},  {0x0017, 8},  {0x0016, 8},  {0x0062, 12},
    {0x0048, 11}, {0x0016, 7},  {0x001a, 9},  {0x0047, 11}, {0x0061, 12}, {0x0023, 6},
    {0x0015, 7},  {0x0022, 6},  {0x0021, 6},  {0x001d, 5},  {0x0014, 7},  {0x0015, 8},
    {0x0014, 8},  {0x0020, 6},  {0x0046, 11}, {0x0019, 9},  {0x001f, 6},  {0x0013, 7},
    {0x001e, 6},  {0x001d, 6},  {0x0012, 7},  {0x0045, 11}, {0x001c, 6},  {0x001b, 6},
    {0x001a, 6},  {0x0011, 7},  {0x0018, 9},  {0x0013, 8},  {0x0017, 9},  {0x0016, 9},
    {0x0044, 11}, {0x0012, 8},  {0x0043, 11}, {0x0015, 9},  {0x0060, 12}, {0x0011, 8},
    {0x005f, 12}, {0x001c, 5},  {0x0019, 6},  {0x0018, 6},  {0x0017, 6},  {0x001b, 5},
    {0x0016, 6},  {0x0015, 6},  {0x0014, 6},  {0x001a, 5},  {0x0042, 11}, {0x0010, 7},
    {0x0019, 5},  {0x0013, 6},  {0x0018, 5},  {0x0017, 5},  {0x0012, 6},  {0x0026, 10},
    {0x0016, 5},  {0x0015, 5},  {0x0014, 5},  {0x0013, 5},  {0x0010, 8},  {0x000f, 7},
    {0x000f, 8},  {0x000e, 8},  {0x0025, 10}, {0x0041, 11}, {0x0040, 11}, {0x005e, 12},
    {0x005d, 12}, {0x005c, 12}, {0x0048, 13}, {0x0047, 13}, {0x0046, 13}, {0x0045, 13},
    {0x0044, 13}, {0x0043, 13}, {0x0042, 13}, {0x0041, 13}, {0x0040, 13}, {0x003f, 13},
    {0x003e, 13}, {0x003d, 13}, {0x003c, 13}, {0x003b, 13}, {0x003a, 13}, {0x0039, 13},
    {0x0038, 13}, {0x0037, 13}, {0x0036, 13}, {0x0035, 13}, {0x0034, 13}, {0x0033, 13},
    {0x0032, 13}, {0x0031, 13}, {0x0030, 13}, {0x002f, 13}, {0x002e, 13}, {0x002d, 13},
    {0x002c, 13}, {0x002b, 13}, {0x002a, 13}, {0x0029, 13}, {0x0028, 13}, {0x0027, 13},
    {0x0026, 13}, {0x0025, 13}, {0x0024, 13}, {0x0023, 13}, {0x0022, 13}, {0x0021, 13},
    {0x0020, 13}, {0x001f, 13}, {0x001e, 13}, {0x001d, 13}, {0x001c, 13}, {0x001b, 13},
    {0x001a, 13}, {0x0019, 13}, {0x005b, 12}, {0x005a, 12}, {0x0059, 12}, {0x0058, 12},
    {0x0057, 12}, {0x0056, 12}, {0x0055, 12}, {0x0054, 12}, {0x0053, 12}, {0x0052, 12},
    {0x0051, 12}, {0x0050, 12}, {0x004f, 12}, {0x004e, 12}, {0x004d, 12}, {0x004c, 12},
    {0x004b, 12}, {0x004a, 12}, {0x0049, 12}, {0x0048, 12}, {0x0047, 12}, {0x0046, 12},
    {0x0045, 12}, {0x0044, 12}, {0x0043, 12}, {0x0042, 12}, {0x0041, 12}, {0x0040, 12},
    {0x003f, 12}, {0x003e, 12}, {0x003d, 12}, {0x003c, 12}, {0x003b, 12}, {0x003a, 12},
    {0x0039, 12}, {0x0038, 12}, {0x0037, 12}, {0x0036, 12}, {0x0035, 12}, {0x0034, 12},
    {0x0033, 12}, {0x0032, 12}, {0x0031, 12}, {0x0030, 12}, {0x002f, 12}, {0x002e, 12},
    {0x002d, 12}, {0x002c, 12}, {0x0018, 13}, {0x002b, 12}, {0x0017, 13}, {0x0016, 13},
    {0x0015, 13}, {0x002a, 12}, {0x0014, 13}, {0x0013, 13}, {0x0012, 13}, {0x0029, 12},
    {0x0011, 13}, {0x0010, 13}, {0x000f, 13}, {0x000e, 13}, {0x0028, 12}, {0x000d, 13},
    {0x000c, 13}, {0x000b, 13}, {0x0027, 12}, {0x0026, 12}, {0x0025, 12}, {0x000a, 13},
    {0x0009, 13}, {0x0008, 13}, {0x0007, 13}, {0x0006, 13}, {0x0005, 13}, {0x0004, 13},
    {0x0003, 13}, {0x0002, 13}, {0x0001, 13}, {0x0000, 13},
};

struct bit_writer {
    std::vector<std::uint8_t> bytes;
    unsigned used = 8; // bits used in the last byte
};

void put_bit(bit_writer& writer, unsigned bit) {
    if (writer.used == 8) {
        writer.bytes.push_back(0);
        writer.used = 0;
    }
    writer.bytes.back() =
        static_cast<std::uint8_t>(writer.bytes.back() | ((bit & 1u) << writer.used));
    ++writer.used;
}

// A number of n bits, lowest bit first.
void put_number(bit_writer& writer, unsigned value, unsigned n) {
    for (unsigned bit = 0; bit < n; ++bit) {
        put_bit(writer, value >> bit);
    }
}

// A code, leftmost bit first.
void put_code(bit_writer& writer, code c) {
    for (unsigned bit = c.length; bit-- > 0;) {
        put_bit(writer, c.bits >> bit);
    }
}

// Length symbols 8 to 15 carry 1 to 8 extra bits over a base that the
// description builds as m(0) = 7, m(n + 1) = m(n) + 2^n, length = 2 + m(s - 7) + extra.
void put_length(bit_writer& writer, unsigned length) {
    unsigned value = length - 2;
    if (value <= 7) {
        put_code(writer, length_codes[value]);
        return;
    }
    unsigned base = 7;
    for (unsigned n = 1; n <= 8; ++n) {
        base += 1u << (n - 1);
        if (value < base + (1u << n) || n == 8) {
            put_code(writer, length_codes[7 + n]);
            put_number(writer, value - base, n);
            return;
        }
    }
}

} // namespace

std::vector<std::uint8_t> encode_dcl_tokens(unsigned literal_mode, unsigned window_bits,
                                            const std::vector<dcl_token>& tokens, bool end_code) {
    bit_writer writer;
    writer.bytes = {static_cast<std::uint8_t>(literal_mode),
                    static_cast<std::uint8_t>(window_bits)};
    for (const dcl_token& token : tokens) {
        if (token.length == 0) {
            put_bit(writer, 0);
            if (literal_mode == 1) {
                put_code(writer, literal_codes[token.literal]);
            } else {
                put_number(writer, token.literal, 8);
            }
            continue;
        }
        put_bit(writer, 1);
        put_length(writer, token.length);
        unsigned low_bits = token.length == 2 ? 2 : window_bits;
        unsigned back = token.distance - 1;
        put_code(writer, distance_codes[(back >> low_bits) & 63]);
        put_number(writer, back, low_bits);
    }
    if (end_code) {
        put_bit(writer, 1);
        put_length(writer, 519);
    }
    return writer.bytes;
}

std::vector<dcl_token> find_dcl_tokens(unsigned window_bits, const std::uint8_t* data,
                                       std::size_t size) {
    const std::size_t window = std::size_t{64} << window_bits;
    // Positions by their first two bytes, newest first, so that the search
    // looks at near candidates before far ones.
    std::vector<std::size_t> newest(65536, SIZE_MAX);
    std::vector<std::size_t> older(size, SIZE_MAX);
    auto key = [&](std::size_t at) { return data[at] | (data[at + 1] << 8); };
    auto remember = [&](std::size_t at) {
        if (at + 1 < size) {
            older[at] = newest[key(at)];
            newest[key(at)] = at;
        }
    };

    std::vector<dcl_token> tokens;
    std::size_t at = 0;
    while (at < size) {
        unsigned best_length = 0;
        std::size_t best_distance = 0;
        if (at + 1 < size) {
            std::size_t longest = std::min<std::size_t>(dcl_longest_copy, size - at);
            int looks = 256;
            for (std::size_t from = newest[key(at)]; from != SIZE_MAX && looks-- > 0;
                 from = older[from]) {
                std::size_t distance = at - from;
                if (distance > window) {
                    break;
                }
                std::size_t length = 0;
                while (length < longest && data[from + length] == data[at + length]) {
                    ++length;
                }
                if (length == 2 && distance > 256) {
                    continue;
                }
                if (length > best_length) {
                    best_length = static_cast<unsigned>(length);
                    best_distance = distance;
                }
            }
        }
        std::size_t step = 1;
        if (best_length >= 2) {
            tokens.push_back(dcl_copy(best_length, static_cast<unsigned>(best_distance)));
            step = best_length;
        } else {
            tokens.push_back(dcl_literal(data[at]));
        }
        for (std::size_t i = 0; i < step; ++i) {
            remember(at + i);
        }
        at += step;
    }
    return tokens;
}

std::vector<std::uint8_t> encode_dcl(unsigned literal_mode, unsigned window_bits,
                                     const std::uint8_t* data, std::size_t size) {
    return encode_dcl_tokens(literal_mode, window_bits, find_dcl_tokens(window_bits, data, size));
}
