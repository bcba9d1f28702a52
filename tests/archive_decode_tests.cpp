// The LZW and Huffman decoders: streams worked out by hand, the test
// encoders' streams of texts that reach the methods' edges, damaged streams,
// and every packed resource of the real games beside the project.
#include <gtest/gtest.h>

#include "archive/huffman.h"
#include "archive/lzw.h"
#include "archive/resource_map.h"
#include "archive/volume.h"
#include "fuzz/archive_checks.h"
#include "support/real_games.h"
#include "support/test_support.h"

namespace {

using decoder = decode_result (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t);

struct decoded {
    decode_result result;
    byte_vector out;
};

decoded run_decoder(decoder decode, const byte_vector& in, std::size_t out_size) {
    decoded run;
    run.out.assign(out_size, 0);
    run.result = decode(in.data(), in.size(), run.out.data(), out_size);
    run.out.resize(run.result.made);
    return run;
}

byte_vector text_bytes(const std::string& text) {
    return byte_vector(text.begin(), text.end());
}

// The encoders are only as good as their reading of the methods: each must
// give the streams worked out by hand, and the decoders must read them.
TEST(archive_decode, hand_worked_streams) {
    // A, B, then 258 (AB) and 260 (ABA, defined by the code before it),
    // then the end: five 9-bit codes, low bit first.
    byte_vector lzw = {0x41, 0x84, 0x08, 0x24, 0x18, 0x10};
    byte_vector plain = text_bytes("ABABABA");
    EXPECT_EQ(encode_lzw_for_test(plain.data(), plain.size(), false), lzw);
    decoded got = run_decoder(decode_lzw, lzw, plain.size());
    EXPECT_EQ(got.result.status, decode_ok);
    EXPECT_EQ(got.result.consumed, lzw.size());
    EXPECT_EQ(got.out, plain);

    // Root: 0 to leaf A, 1 to node 2; node 2: 0 to leaf B, 1 an escape.
    // "AB", the literal C, and the escaped end byte 0: bits 0 10 11
    // 01000011 11 00000000, high bit first.
    byte_vector huffman = {4, 0, 0, 0x12, 'A', 0, 0, 0x10, 'B', 0, 0x5A, 0x1E, 0x00};
    decoded tree = run_decoder(decode_huffman, huffman, 3);
    EXPECT_EQ(tree.result.status, decode_ok);
    EXPECT_EQ(tree.result.consumed, huffman.size());
    EXPECT_EQ(tree.out, text_bytes("ABC"));
}

// Texts that make long strings, fill the 12-bit table, reset it, or hold
// every byte value: packed and unpacked again, whole and to the last byte.
TEST(archive_decode, encoded_texts_come_back_whole) {
    struct text_case {
        const char* name;
        byte_vector plain;
    };
    byte_vector long_runs(20000, 'x');
    byte_vector varied;
    for (int i = 0; i < 30000; ++i) {
        varied.push_back(static_cast<std::uint8_t>((i * 7919) % 251));
    }
    byte_vector every;
    for (int i = 0; i < 256 * 3; ++i) {
        every.push_back(static_cast<std::uint8_t>(i));
    }
    const text_case cases[] = {
        {"empty", {}},
        {"one byte", {0x00}},
        {"words", text_bytes("to be or not to be, that is the question; to be or not")},
        {"one long run", long_runs},
        {"varied: 12-bit codes and a full table", varied},
        {"every byte value", every},
    };
    for (const text_case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(c.name) + ", encoding " + std::to_string(kind));
            byte_vector packed =
                kind == 2 ? encode_huffman_for_test(c.plain.data(), c.plain.size())
                          : encode_lzw_for_test(c.plain.data(), c.plain.size(), kind == 1);
            decoded got =
                run_decoder(kind == 2 ? decode_huffman : decode_lzw, packed, c.plain.size());
            EXPECT_EQ(got.result.status, decode_ok);
            EXPECT_EQ(got.result.consumed, packed.size());
            EXPECT_TRUE(got.out == c.plain);
        }
    }
}

TEST(archive_decode, damaged_streams_are_reported) {
    byte_vector plain = text_bytes("ABABABAB and more bytes to pack");
    byte_vector lzw = encode_lzw_for_test(plain.data(), plain.size(), false);
    byte_vector huffman = encode_huffman_for_test(plain.data(), plain.size());
    byte_vector lzw_cut(lzw.begin(), lzw.end() - 3);
    byte_vector huffman_cut(huffman.begin(), huffman.end() - 3);
    // The first code 0x1FF names a string that does not exist yet.
    byte_vector lzw_unknown_code = {0xFF, 0x01, 0x00};
    // The root's 0-link points past the one node there is.
    byte_vector huffman_outside = {1, 0, 0, 0x51, 0x00};
    // An inner node whose 0-link is 0 would lead to itself for ever.
    byte_vector huffman_loop = {1, 0, 0, 0x01, 0x00};
    byte_vector huffman_no_tree = {9, 0, 0, 0x12};
    struct damage_case {
        const char* name;
        decoder decode;
        byte_vector in;
        std::size_t out_size;
        decode_status status;
        std::size_t made;
    };
    const damage_case cases[] = {
        {"LZW cut short", decode_lzw, lzw_cut, plain.size(), decode_cut_short, 0},
        {"LZW larger than stated", decode_lzw, lzw, plain.size() - 1, decode_overflow,
         plain.size() - 1},
        {"LZW stated larger", decode_lzw, lzw, plain.size() + 1, decode_cut_short, plain.size()},
        {"LZW code not yet defined", decode_lzw, lzw_unknown_code, 10, decode_bad_stream, 0},
        {"LZW empty input", decode_lzw, {}, 4, decode_cut_short, 0},
        {"Huffman cut short", decode_huffman, huffman_cut, plain.size(), decode_cut_short, 0},
        {"Huffman larger than stated", decode_huffman, huffman, plain.size() - 1, decode_overflow,
         plain.size() - 1},
        {"Huffman stated larger", decode_huffman, huffman, plain.size() + 1, decode_cut_short,
         plain.size()},
        {"Huffman link outside the tree", decode_huffman, huffman_outside, 4, decode_bad_stream, 0},
        {"Huffman node leading to itself", decode_huffman, huffman_loop, 4, decode_bad_stream, 0},
        {"Huffman tree cut", decode_huffman, huffman_no_tree, 4, decode_cut_short, 0},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        decoded got = run_decoder(c.decode, c.in, c.out_size);
        EXPECT_EQ(got.result.status, c.status);
        EXPECT_LE(got.result.consumed, c.in.size());
        if (c.status != decode_cut_short || c.made != 0) {
            EXPECT_EQ(got.result.made, c.made);
        } else {
            // Cut short somewhere before the end: fewer bytes than stated.
            EXPECT_LT(got.result.made, c.out_size);
        }
    }
}

// Every packed resource of every type in every game, through the decoder of
// its method: exactly its stated length, and the stream read to its last
// byte.
TEST(archive_decode, every_packed_resource_of_the_real_games_decodes_exactly) {
    std::map<std::string, int> decoded_by_method;
    bool found = visit_real_packed_resources([&](const packed_resource& packed) {
        int method = packed.resource.header.method;
        map_layout layout = packed.resource.layout;
        if (layout == map_sci11 && method >= 18) {
            return; // DCL, which has tests of its own
        }
        SCOPED_TRACE(packed.name);
        ASSERT_TRUE(method == 1 || (method == 2 && layout == map_sci0));
        decoder decode = method == 1 ? decode_lzw : decode_huffman;
        decoded got = run_decoder(decode, packed.packed, packed.resource.header.unpacked_size);
        EXPECT_EQ(got.result.status, decode_ok);
        EXPECT_EQ(got.result.made, packed.resource.header.unpacked_size);
        EXPECT_EQ(got.result.consumed, packed.packed.size());
        ++decoded_by_method[method == 1 ? "LZW" : "Huffman"];
    });
    if (!found) {
        GTEST_SKIP() << "no games beside the project";
    }
    // The test games hold hundreds of LZW resources and dozens of Huffman
    // pictures; far fewer means the walk missed them.
    EXPECT_GE(decoded_by_method["LZW"], 500);
    EXPECT_GE(decoded_by_method["Huffman"], 50);
}

} // namespace
