// The DCL implode decoder: streams written bit by bit as the format's
// description lays them out, streams from the test encoder at every edge of
// the format, and cut, damaged and overlong streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "archive/compression.h"
#include "archive/dcl.h"
#include "archive/volume.h"
#include "fuzz/dcl_checks.h"
#include "support/dcl_encoder.h"
#include "support/real_games.h"
#include "support/test_support.h"

namespace {

// Bytes placed after the out_size bytes of a decode, to show a write past the end.
constexpr std::uint8_t guard_byte = 0xA5;
constexpr std::size_t guard_bytes = 64;

struct decoded {
    decode_result result;
    byte_vector bytes; // the first result.made bytes of the output
    bool guard_intact;
};

decoded decode(const byte_vector& stream, std::size_t out_size) {
    byte_vector out(out_size + guard_bytes, guard_byte);
    // A copy of the input of exactly its size, so that a read past it is a
    // fault the sanitizers see.
    std::vector<std::uint8_t> in(stream.begin(), stream.end());
    decode_result result = decode_dcl(in.data(), in.size(), out.data(), out_size);
    bool intact = std::all_of(out.begin() + static_cast<std::ptrdiff_t>(out_size), out.end(),
                              [](std::uint8_t b) { return b == guard_byte; });
    std::size_t made = std::min(result.made, out_size);
    return {result, byte_vector(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made)),
            intact};
}

// A stream from its header and its bits in the order they are read, as a
// string of '0' and '1' (spaces only for reading); the last byte is padded
// with zero bits.
byte_vector stream_of_bits(std::uint8_t literal_mode, std::uint8_t window_bits,
                           const std::string& bits) {
    byte_vector stream = {literal_mode, window_bits};
    unsigned used = 8;
    for (char c : bits) {
        if (c == ' ') {
            continue;
        }
        if (used == 8) {
            stream.push_back(0);
            used = 0;
        }
        if (c == '1') {
            stream.back() = static_cast<std::uint8_t>(stream.back() | (1u << used));
        }
        ++used;
    }
    return stream;
}

byte_vector bytes_of(const std::string& text) {
    return byte_vector(text.begin(), text.end());
}

// The end code: a copy flag, the length code of symbol 15 and its eight
// extra bits all set (length 519).
const char end_bits[] = " 1 0000000 11111111";

TEST(decode_dcl, reads_streams_written_bit_by_bit) {
    struct bit_case {
        const char* name;
        std::uint8_t literal_mode;
        std::uint8_t window_bits;
        std::string bits;
        std::string expected;
    };
    const bit_case cases[] = {
        // 'A' as 8 plain bits, lowest first; a copy of 3 (code 11) from 1 back:
        // distance code 11 (high bits 0), then 6 low bits for a 4 KB window.
        {"plain literal, copy of 3", 0, 6, "0 10000010  1 11 11 000000", "AAAA"},
        // A copy of 2 takes 2 low bits whatever the window: 1 back is 2 back.
        {"copy of 2 with two low bits", 0, 4, "0 10000110 0 01000110  1 101 11 10", "abab"},
        // Length symbol 8 (00100) and one extra bit 1: a copy of 11.
        {"copy of 11 with an extra bit", 0, 5, "0 00011110  1 00100 1 11 00000",
         std::string(12, 'x')},
        // Coded literals: ' ' is 1111 and 'e' is 11011.
        {"coded literals", 1, 6, "0 1111  0 11011", " e"},
        {"only the end code", 0, 6, "", ""},
    };
    for (const bit_case& c : cases) {
        SCOPED_TRACE(c.name);
        byte_vector stream = stream_of_bits(c.literal_mode, c.window_bits, c.bits + end_bits);
        decoded got = decode(stream, c.expected.size());
        EXPECT_EQ(got.result.status, decode_ok);
        EXPECT_EQ(got.result.consumed, stream.size());
        EXPECT_EQ(got.bytes, bytes_of(c.expected));
        EXPECT_TRUE(got.guard_intact);
    }
}

TEST(decode_dcl, reaches_back_with_the_high_distance_bits) {
    // 29 numbered literals, then a copy of 3 from 29 back: distance code 1011
    // (high bits 1) and the 4 low bits 12, lowest first (0011).
    std::string bits;
    byte_vector expected;
    for (unsigned i = 0; i < 29; ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(0x30 + i);
        bits += " 0 ";
        for (unsigned bit = 0; bit < 8; ++bit) {
            bits += ((byte >> bit) & 1) ? '1' : '0';
        }
        expected.push_back(byte);
    }
    bits += " 1 11 1011 0011";
    expected.insert(expected.end(), {0x30, 0x31, 0x32});
    byte_vector stream = stream_of_bits(0, 4, bits + end_bits);
    decoded got = decode(stream, expected.size());
    EXPECT_EQ(got.result.status, decode_ok);
    EXPECT_EQ(got.bytes, expected);
}

// What a list of tokens makes, worked out from the tokens alone.
byte_vector expand_tokens(const std::vector<dcl_token>& tokens) {
    byte_vector bytes;
    for (const dcl_token& token : tokens) {
        if (token.length == 0) {
            bytes.push_back(token.literal);
            continue;
        }
        for (unsigned i = 0; i < token.length; ++i) {
            bytes.push_back(bytes[bytes.size() - token.distance]);
        }
    }
    return bytes;
}

// Literals enough to reach back the whole window.
std::vector<dcl_token> literal_run(std::size_t count) {
    std::vector<dcl_token> tokens;
    for (std::size_t i = 0; i < count; ++i) {
        tokens.push_back(dcl_literal(static_cast<std::uint8_t>(i * 13 + i / 256)));
    }
    return tokens;
}

TEST(decode_dcl, takes_every_length_and_distance_at_its_limits) {
    struct limit_case {
        const char* name;
        unsigned window_bits;
        std::vector<dcl_token> copies; // after a run of window-size literals
    };
    // The first and last length of every length code.
    std::vector<dcl_token> lengths;
    for (unsigned length : {2u,  3u,  4u,  5u,  6u,  7u,  8u,   9u,   10u,  11u,  12u,  15u, 16u,
                            23u, 24u, 39u, 40u, 71u, 72u, 135u, 136u, 263u, 264u, 517u, 518u}) {
        lengths.push_back(dcl_copy(length, length == 2 ? 256 : 1000));
    }
    const limit_case cases[] = {
        {"1 KB window, farthest copy", 4, {dcl_copy(3, 1024), dcl_copy(518, 1024)}},
        {"2 KB window, farthest copy", 5, {dcl_copy(3, 2048), dcl_copy(2, 256)}},
        {"4 KB window, farthest copy", 6, {dcl_copy(3, 4096), dcl_copy(518, 4096)}},
        {"copies of 2 reach 256 back", 6, {dcl_copy(2, 256), dcl_copy(2, 1), dcl_copy(2, 255)}},
        {"nearest copies overlap", 4, {dcl_copy(518, 1), dcl_copy(7, 2), dcl_copy(100, 3)}},
        {"every length code's ends", 4, lengths},
        {"every distance code", 6, {}},
    };
    for (const limit_case& c : cases) {
        std::vector<dcl_token> tokens = literal_run(std::size_t{64} << c.window_bits);
        tokens.insert(tokens.end(), c.copies.begin(), c.copies.end());
        if (c.copies.empty()) {
            // High bits 0 to 63, each with low bits of one pattern or another.
            for (unsigned high = 0; high < 64; ++high) {
                unsigned low = (high * 37) & ((1u << c.window_bits) - 1);
                tokens.push_back(dcl_copy(3 + high % 5, ((high << c.window_bits) | low) + 1));
            }
        }
        byte_vector expected = expand_tokens(tokens);
        for (unsigned literal_mode : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (literal_mode ? ", coded literals" : ""));
            byte_vector stream = encode_dcl_tokens(literal_mode, c.window_bits, tokens);
            decoded got = decode(stream, expected.size());
            EXPECT_EQ(got.result.status, decode_ok);
            EXPECT_EQ(got.result.consumed, stream.size());
            EXPECT_EQ(got.result.made, expected.size());
            EXPECT_TRUE(got.bytes == expected);
        }
    }
}

TEST(decode_dcl, takes_every_literal_in_both_modes) {
    std::vector<dcl_token> tokens;
    for (unsigned byte = 0; byte < 256; ++byte) {
        tokens.push_back(dcl_literal(static_cast<std::uint8_t>(byte)));
        tokens.push_back(dcl_literal(static_cast<std::uint8_t>(255 - byte)));
    }
    byte_vector expected = expand_tokens(tokens);
    for (unsigned literal_mode : {0u, 1u}) {
        SCOPED_TRACE(literal_mode ? "coded literals" : "plain literals");
        decoded got = decode(encode_dcl_tokens(literal_mode, 6, tokens), expected.size());
        EXPECT_EQ(got.result.status, decode_ok);
        EXPECT_TRUE(got.bytes == expected);
    }
}

// Data of a few shapes: noise, text-like runs with repeats, long runs of one
// byte, and a mixture that reaches back across the whole window.
byte_vector sample_data(int shape, std::size_t size, std::mt19937& random) {
    byte_vector data(size);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string words[] = {"the ", "font ", "glyph ", "SCI ", "window ", "\n", "copy "};
    std::size_t at = 0;
    while (at < size) {
        switch (shape) {
        case 0:
            data[at++] = static_cast<std::uint8_t>(byte(random));
            break;
        case 1: {
            const std::string& word = words[static_cast<std::size_t>(byte(random)) % 7];
            for (char c : word) {
                if (at < size) {
                    data[at++] = static_cast<std::uint8_t>(c);
                }
            }
            break;
        }
        case 2: {
            std::uint8_t value = static_cast<std::uint8_t>(byte(random) & 3);
            for (int run = byte(random) * 4; run-- > 0 && at < size;) {
                data[at++] = value;
            }
            break;
        }
        default:
            data[at] = at >= 3000 && byte(random) < 200 ? data[at - 3000 + byte(random) % 5]
                                                        : static_cast<std::uint8_t>(byte(random));
            ++at;
            break;
        }
    }
    return data;
}

TEST(decode_dcl, round_trips_random_data) {
    std::mt19937 random(20261224);
    for (int shape = 0; shape < 4; ++shape) {
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{517},
                                 std::size_t{5000}, std::size_t{40000}}) {
            for (unsigned window_bits = 4; window_bits <= 6; ++window_bits) {
                for (unsigned literal_mode : {0u, 1u}) {
                    SCOPED_TRACE("shape " + std::to_string(shape) + ", " + std::to_string(size) +
                                 " bytes, window bits " + std::to_string(window_bits) +
                                 ", literal mode " + std::to_string(literal_mode));
                    byte_vector data = sample_data(shape, size, random);
                    byte_vector stream =
                        encode_dcl(literal_mode, window_bits, data.data(), data.size());
                    decoded got = decode(stream, data.size());
                    ASSERT_EQ(got.result.status, decode_ok);
                    EXPECT_EQ(got.result.consumed, stream.size());
                    EXPECT_TRUE(got.bytes == data);
                    EXPECT_TRUE(got.guard_intact);
                }
            }
        }
    }
}

TEST(decode_dcl, stops_at_the_end_code) {
    byte_vector data = bytes_of("end where the stream ends, end where the stream ends");
    byte_vector stream = encode_dcl(0, 6, data.data(), data.size());
    std::size_t stream_size = stream.size();
    // Bytes after the end code are no part of the stream: not read, not counted.
    stream.insert(stream.end(), {0x00, 0xFF, 0x12});
    decoded got = decode(stream, data.size());
    EXPECT_EQ(got.result.status, decode_ok);
    EXPECT_EQ(got.result.consumed, stream_size);

    // An end code before out_size bytes: the stream is shorter than stated.
    got = decode(stream, data.size() + 1);
    EXPECT_EQ(got.result.status, decode_cut_short);
    EXPECT_EQ(got.result.consumed, stream_size);
    EXPECT_EQ(got.result.made, data.size());
}

TEST(decode_dcl, reports_a_cut_stream_at_every_cut) {
    std::mt19937 random(7);
    for (unsigned literal_mode : {0u, 1u}) {
        byte_vector data = sample_data(1, 700, random);
        byte_vector stream = encode_dcl(literal_mode, 5, data.data(), data.size());
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            SCOPED_TRACE("mode " + std::to_string(literal_mode) + ", cut at " +
                         std::to_string(cut) + " of " + std::to_string(stream.size()));
            byte_vector part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
            decoded got = decode(part, data.size());
            ASSERT_EQ(got.result.status, decode_cut_short);
            EXPECT_LE(got.result.consumed, cut);
            EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), data.begin()));
        }
    }
    // Every byte there but the end code missing.
    byte_vector stream = encode_dcl_tokens(0, 6, {dcl_literal('a'), dcl_copy(5, 1)}, false);
    decoded got = decode(stream, 6);
    EXPECT_EQ(got.result.status, decode_cut_short);
    EXPECT_EQ(got.bytes, bytes_of("aaaaaa"));
}

TEST(decode_dcl, refuses_what_the_format_cannot_hold) {
    struct bad_case {
        const char* name;
        byte_vector stream;
        decode_status status;
        std::size_t made;
    };
    const std::vector<dcl_token> one_literal = {dcl_literal('q')};
    auto with_header = [&](std::uint8_t mode, std::uint8_t window) {
        byte_vector stream = encode_dcl_tokens(0, 6, one_literal);
        stream[0] = mode;
        stream[1] = window;
        return stream;
    };
    const bad_case cases[] = {
        {"no header", {}, decode_cut_short, 0},
        {"half a header", {0}, decode_cut_short, 0},
        {"literal mode 2", with_header(2, 6), decode_bad_stream, 0},
        {"literal mode 0x80", with_header(0x80, 6), decode_bad_stream, 0},
        {"window bits 3", with_header(0, 3), decode_bad_stream, 0},
        {"window bits 7", with_header(0, 7), decode_bad_stream, 0},
        {"a copy before any byte", encode_dcl_tokens(0, 6, {dcl_copy(3, 1)}), decode_bad_stream, 0},
        {"a copy from one before the first byte",
         encode_dcl_tokens(1, 4, {dcl_literal('a'), dcl_literal('b'), dcl_copy(4, 3)}),
         decode_bad_stream, 2},
        {"a copy of 2 from before the first byte",
         encode_dcl_tokens(0, 4, {dcl_literal('a'), dcl_copy(2, 2)}), decode_bad_stream, 1},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        decoded got = decode(c.stream, 100);
        EXPECT_EQ(got.result.status, c.status);
        EXPECT_EQ(got.result.made, c.made);
        EXPECT_LE(got.result.consumed, c.stream.size());
        EXPECT_TRUE(got.guard_intact);
    }
}

TEST(decode_dcl, never_makes_more_than_out_size) {
    struct overflow_case {
        const char* name;
        std::vector<dcl_token> tokens;
        std::size_t out_size;
    };
    const overflow_case cases[] = {
        {"a literal past the end", {dcl_literal('a'), dcl_literal('b')}, 1},
        {"a copy past the end", {dcl_literal('a'), dcl_copy(518, 1)}, 300},
        {"a copy one byte too long", {dcl_literal('a'), dcl_literal('b'), dcl_copy(9, 2)}, 10},
        {"anything into no room", {dcl_literal('z')}, 0},
    };
    for (const overflow_case& c : cases) {
        SCOPED_TRACE(c.name);
        byte_vector expected = expand_tokens(c.tokens);
        expected.resize(c.out_size);
        for (unsigned literal_mode : {0u, 1u}) {
            decoded got = decode(encode_dcl_tokens(literal_mode, 6, c.tokens), c.out_size);
            EXPECT_EQ(got.result.status, decode_overflow);
            EXPECT_EQ(got.result.made, c.out_size);
            EXPECT_EQ(got.bytes, expected);
            EXPECT_TRUE(got.guard_intact);
        }
    }
}

// Every DCL-packed resource of every type in the games beside the project:
// exactly its stated length, the stream read to its last byte, the same
// bytes through the volume reader, and the fuzz check holding on it.
TEST(decode_dcl, unpacks_every_packed_resource_of_the_real_games) {
    int unpacked = 0;
    bool found = visit_real_packed_resources([&](const packed_resource& packed) {
        if (compression_of(packed.resource.layout, packed.resource.header.method) !=
            compression_dcl) {
            return;
        }
        SCOPED_TRACE(packed.name);
        decoded got = decode(packed.packed, packed.resource.header.unpacked_size);
        EXPECT_EQ(got.result.status, decode_ok);
        EXPECT_EQ(got.result.made, packed.resource.header.unpacked_size);
        EXPECT_EQ(got.result.consumed, packed.packed.size());
        EXPECT_TRUE(got.guard_intact);

        byte_vector through_volume;
        EXPECT_EQ(unpack_resource(packed.resource, &through_volume), "");
        EXPECT_TRUE(through_volume == got.bytes);
        EXPECT_EQ(check_dcl_input(packed.packed.data(), packed.packed.size()), "");
        ++unpacked;
    });
    if (!found) {
        GTEST_SKIP() << "no games beside the project";
    }
    // squiggy packs 13 views, pictures, texts and others this way; fewer
    // means the walk missed some.
    EXPECT_GE(unpacked, 13);
}

// The fuzz target's check on inputs of every kind it takes, so that each test
// run holds it even where no fuzzer runs.
TEST(decode_dcl, passes_the_fuzz_check_on_sample_inputs) {
    std::mt19937 random(99);
    std::vector<byte_vector> inputs = {{}, {0}, {1, 4}, {0, 6, 0xFF, 0xFF, 0xFF}};
    for (int shape = 0; shape < 4; ++shape) {
        byte_vector data = sample_data(shape, 3000, random);
        inputs.push_back(data);
        inputs.push_back(encode_dcl(shape & 1, 4 + shape % 3, data.data(), data.size()));
        byte_vector damaged = inputs.back();
        for (std::size_t at = 2; at < damaged.size(); at += 97) {
            damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << (at % 8)));
        }
        inputs.push_back(damaged);
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        EXPECT_EQ(check_dcl_input(inputs[i].data(), inputs[i].size()), "");
    }
}

} // namespace
