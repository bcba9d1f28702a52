// The deflate of the PNG pictures, read back by zlib's inflate (a decoder
// that is not the program's own): every byte comes back, at both efforts, on
// inputs that reach the format's edges; the matching finds what the pictures
// repeat; the code lengths stay within their limits and complete; the CRC-32
// is the one PNG readers check.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "textgfx/deflate_stream.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Bytes that repeat nothing a matcher could use.
bytes noise(std::size_t size, std::uint32_t seed) {
    bytes out(size);
    for (std::uint8_t& byte : out) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 23);
    }
    return out;
}

// Rows of 41 bytes as the sheet has them: a filter byte, then bands of
// glyph bits whose every row is held for two rows (a vertical stroke, the
// row above again) and blank rows between; no band repeats another.
bytes sheet_rows() {
    bytes rows;
    bytes glyphs = noise(40 * 3 * 10, 7);
    for (int row = 0; row < 200; ++row) {
        rows.push_back(0);
        int band = row / 20;
        int in_band = row % 20;
        for (int x = 0; x < 40; ++x) {
            std::size_t pattern = static_cast<std::size_t>((band * 3 + in_band / 2) * 40 + x);
            rows.push_back(in_band < 6 ? glyphs[pattern] : 0);
        }
    }
    return rows;
}

// A run of one byte, then a block of noise whose start comes again just
// within the 32 KiB window and just beyond it: a match may reach back
// exactly 32768 bytes, never 32769.
bytes window_edges() {
    bytes block = noise(32768, 11);
    bytes out = block;
    out.insert(out.end(), block.begin(), block.begin() + 300); // 32768 back
    bytes shifted = noise(32769, 13);
    out.insert(out.end(), shifted.begin(), shifted.end());
    out.insert(out.end(), shifted.begin(), shifted.begin() + 300); // 32769 back
    return out;
}

struct inflated {
    bool ok = false;
    bytes data;
};

inflated inflate_stream(const bytes& stream, std::size_t expected_size) {
    inflated out;
    out.data.resize(expected_size + 1);
    uLongf size = static_cast<uLongf>(out.data.size());
    int status =
        uncompress(out.data.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
    out.ok = status == Z_OK;
    out.data.resize(size);
    return out;
}

TEST(deflate_stream, inflates_back_to_every_byte) {
    struct stream_case {
        const char* name;
        bytes input;
        std::size_t row_bytes;
    };
    bytes run(100000, 0xAA);
    bytes runs_and_noise = noise(5000, 3);
    runs_and_noise.insert(runs_and_noise.end(), 1000, 0);
    runs_and_noise.insert(runs_and_noise.end(), runs_and_noise.begin(),
                          runs_and_noise.begin() + 6000);
    const stream_case cases[] = {
        {"nothing", {}, 0},
        {"one byte", {42}, 0},
        {"two bytes", {1, 2}, 41},
        {"three equal bytes", {9, 9, 9}, 0},
        {"a run of 100000 bytes", run, 0},
        {"noise, no match at all", noise(100000, 5), 0},
        {"the sheet's rows", sheet_rows(), 41},
        {"the sheet's rows, told no row length", sheet_rows(), 0},
        {"runs and a repeat of noise", runs_and_noise, 0},
        {"matches at the window's edge", window_edges(), 0},
        {"a row length longer than the input", noise(50, 9), 1000},
    };
    for (const stream_case& c : cases) {
        for (deflate_effort effort : {deflate_effort::quick, deflate_effort::thorough}) {
            SCOPED_TRACE(std::string(c.name) +
                         (effort == deflate_effort::quick ? ", quick" : ", thorough"));
            bytes stream = deflate_zlib_stream(c.input.data(), c.input.size(), c.row_bytes, effort);
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[0], 0x78) << "deflate with a 32 KiB window";
            EXPECT_EQ((stream[0] << 8 | stream[1]) % 31, 0) << "the header's check";
            inflated back = inflate_stream(stream, c.input.size());
            ASSERT_TRUE(back.ok) << "zlib refuses the stream";
            EXPECT_TRUE(back.data == c.input) << "the bytes differ";
        }
    }
}

// A matcher that found nothing would still inflate back; these sizes show
// that it finds runs, rows and repeats, and that noise costs no more than a
// byte each. The quick effort looks only one row up and one byte back, so
// a repeat from elsewhere is for the thorough effort alone.
TEST(deflate_stream, finds_the_runs_and_rows_that_pictures_repeat) {
    bytes run(100000, 0xAA);
    bytes rows = sheet_rows();
    bytes repeated = noise(10000, 21);
    repeated.insert(repeated.end(), repeated.begin(), repeated.end());
    bytes random = noise(100000, 5);
    struct size_case {
        const char* name;
        const bytes& input;
        std::size_t row_bytes;
        bool quick_too;
        std::size_t most;
    };
    const size_case cases[] = {
        {"a run: matches of 258 bytes one back", run, 0, true, 200},
        {"the sheet: rows one row up and runs", rows, 41, true, 1500},
        {"noise twice: the second copy as matches", repeated, 0, false, 10000 + 1000},
        {"noise: about a byte a byte", random, 0, true, 100000 + 1000},
    };
    for (const size_case& c : cases) {
        for (deflate_effort effort : {deflate_effort::quick, deflate_effort::thorough}) {
            if (effort == deflate_effort::quick && !c.quick_too) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) +
                         (effort == deflate_effort::quick ? ", quick" : ", thorough"));
            bytes stream = deflate_zlib_stream(c.input.data(), c.input.size(), c.row_bytes, effort);
            EXPECT_LE(stream.size(), c.most);
        }
    }
}

// The sum over the codes of 2^-length, in units of 2^-limit: exactly
// 2^limit for a complete code.
std::uint64_t kraft_sum(const std::vector<std::uint8_t>& lengths, int limit) {
    std::uint64_t sum = 0;
    for (std::uint8_t length : lengths) {
        if (length != 0) {
            sum += std::uint64_t{1} << (limit - length);
        }
    }
    return sum;
}

TEST(deflate_stream, code_lengths_are_complete_and_within_the_limit) {
    // Counts that grow as the Fibonacci numbers make the deepest tree there
    // is: unlimited, 30 symbols would take 29 bits.
    std::vector<std::uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) {
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    }
    std::vector<std::uint32_t> all_symbols(286, 1);
    all_symbols[0] = 1000000;
    struct lengths_case {
        const char* name;
        std::vector<std::uint32_t> counts;
        int limit;
        std::vector<std::uint8_t> expected; // empty: only complete and within the limit
    };
    const lengths_case cases[] = {
        {"the textbook tree", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
        {"unused symbols get no code", {0, 5, 0, 5, 10, 0}, 15, {0, 2, 0, 2, 1, 0}},
        {"a lone symbol beside the first unused", {0, 0, 7}, 15, {1, 0, 1}},
        {"nothing counted", {0, 0, 0}, 15, {1, 1, 0}},
        {"Fibonacci counts, 15 bits", fibonacci, 15, {}},
        {"Fibonacci counts, 7 bits", {fibonacci.begin(), fibonacci.begin() + 19}, 7, {}},
        {"all 286 symbols, one far more common", all_symbols, 15, {}},
        {"all 286 symbols at the least limit", all_symbols, 9, {}},
    };
    for (const lengths_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> lengths(c.counts.size(), 99);
        limited_code_lengths(c.counts, c.limit, lengths);
        if (!c.expected.empty()) {
            EXPECT_EQ(lengths, c.expected);
        }
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), c.limit);
        EXPECT_EQ(kraft_sum(lengths, c.limit), std::uint64_t{1} << c.limit) << "not complete";
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            if (c.counts[i] != 0) {
                EXPECT_NE(lengths[i], 0) << "symbol " << i << " is counted but has no code";
            }
        }
    }
}

TEST(deflate_stream, crc32_is_the_one_png_readers_check) {
    const std::string check = "123456789";
    const auto* digits = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(crc32_of(0, digits, check.size()), 0xCBF43926u) << "the CRC-32 check value";
    EXPECT_EQ(crc32_of(crc32_of(0, digits, 4), digits + 4, 5), 0xCBF43926u) << "continued";
    EXPECT_EQ(crc32_of(0, nullptr, 0), 0u);
    bytes data = noise(5000, 17);
    EXPECT_EQ(crc32_of(0, data.data(), data.size()),
              crc32(0, data.data(), static_cast<uInt>(data.size())));
}

} // namespace
