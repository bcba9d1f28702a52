// A deflate encoder (the format of RFC 1951, inside the zlib wrapping of RFC
// 1950) for what the PNG pictures need: one call on a whole buffer, little
// working memory and few instructions, since a run that writes one small
// picture pays for every fresh page and every cold loop.
//
// At each position the matching tries one row up and one byte back (a run),
// and with the thorough effort the earlier positions whose next three bytes
// hash alike; the longest match wins, a tie going to the candidate tried
// first. The symbols are kept with
// their codes' numbers, counted, and written as one final block whose
// Huffman codes are made from the counts.
#include "textgfx/deflate_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <span>

#include "common/be32.h"
#include "common/le32.h"
#include "common/le64.h"

namespace {

// Deflate's limits: matches of 3 to 258 bytes, at most 32 KiB back.
constexpr std::size_t min_match = 3;
constexpr std::size_t max_match = 258;
constexpr std::size_t max_distance = 32768;

constexpr std::size_t literal_length_codes = 286; // bytes, the end of the block, lengths
constexpr std::size_t distance_codes = 30;
constexpr std::size_t code_length_codes = 19;
constexpr std::size_t end_of_block = 256;
constexpr std::size_t first_length_code = 257;
constexpr int max_code_bits = 15;
constexpr int max_code_length_bits = 7;

// The order in which the lengths of the code length alphabet are sent.
constexpr std::array<std::uint8_t, code_length_codes> code_length_order = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The extra bits after each length code (from 257) and each distance code.
constexpr std::array<std::uint8_t, 29> length_extra_bits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, distance_codes> distance_extra_bits = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct coded {
    unsigned code;
    unsigned extra; // the value of its extra bits
};

// Lengths 3 to 10 are codes 257 to 264 with no extra bits, 258 is code 285
// alone; between, with t the top bit of length - 3, the code is
// 257 + 4 (t - 1) plus the two bits below t, and the t - 2 bits below those
// are the extra bits.
coded code_of_length(std::size_t length) {
    auto offset = static_cast<unsigned>(length - min_match);
    if (length == max_match) {
        return {285, 0};
    }
    if (offset < 8) {
        return {257 + offset, 0};
    }
    int top = std::bit_width(offset) - 1;
    int extra_bits = top - 2;
    return {257 + 4 * static_cast<unsigned>(top - 1) + ((offset >> extra_bits) & 3),
            offset & ((1u << extra_bits) - 1)};
}

// Distances 1 to 4 are codes 0 to 3; beyond, with t the top bit of
// distance - 1, the code is 2 t plus the bit below t, and the t - 1 bits
// below that are the extra bits.
coded code_of_distance(std::size_t distance) {
    auto offset = static_cast<unsigned>(distance - 1);
    if (offset < 4) {
        return {offset, 0};
    }
    int top = std::bit_width(offset) - 1;
    int extra_bits = top - 1;
    return {2 * static_cast<unsigned>(top) + ((offset >> extra_bits) & 1),
            offset & ((1u << extra_bits) - 1)};
}

// A symbol as kept between the matching and the writing, in 32 bits: the
// literal/length code (9 bits), the distance code (5), the length's extra
// bits (at most 5) and the distance's (at most 13).
std::uint32_t literal_symbol(std::uint8_t byte) {
    return byte;
}

std::uint32_t match_symbol(const coded& length, const coded& distance) {
    return length.code | distance.code << 9 | length.extra << 14 | distance.extra << 19;
}

struct symbol_counts {
    std::array<std::uint32_t, literal_length_codes> literal_length{};
    std::array<std::uint32_t, distance_codes> distance{};
};

struct match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// How many of the first `most` bytes from `at` equal those from `earlier`,
// given that the first `known` do. The two may overlap: the decoder copies a
// match byte by byte.
std::size_t match_length(const std::uint8_t* at, const std::uint8_t* earlier, std::size_t known,
                         std::size_t most) {
    std::size_t length = known;
    while (length + 8 <= most) {
        std::uint64_t differ = read_le64(at + length) ^ read_le64(earlier + length);
        if (differ != 0) {
            return length + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
        }
        length += 8;
    }
    while (length < most && at[length] == earlier[length]) {
        ++length;
    }
    return length;
}

// Where to look for matches: one row up and one byte back, and with a chain
// of more than 0 the earlier positions whose next three bytes hash alike,
// found through a table of the last position of each hash (position + 1, 0
// for none) and the distance from each of the last 32 KiB of positions back
// to the one before it with the same hash; at most `chain` of them are
// tried. Any candidate is checked byte for byte before use, so a collision
// costs at most a missed match, never a wrong one.
class match_finder {
  public:
    match_finder(const std::uint8_t* bytes, std::size_t size, std::size_t row_bytes, int chain)
        : bytes_(bytes), size_(size), row_bytes_(row_bytes), chain_(chain),
          bits_(chain > 0 ? hash_bits(size) : 0), last_(chain > 0 ? std::size_t{1} << bits_ : 0, 0),
          before_(chain > 0 ? max_distance : 0, 0) {}

    // Enters the position, whose next three bytes are in the buffer, where
    // positions are hashed.
    void insert(std::size_t position) {
        if (chain_ == 0) {
            return;
        }
        const std::uint8_t* at = bytes_ + position;
        std::uint32_t three = at[0] | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
        enter(position, last_[hash_of(three)]);
    }

    // The longest match for the bytes from position on; the position is
    // entered. The last three bytes of the buffer get none: a match there
    // would save nothing, and every position looked at has four bytes to
    // read at once.
    match longest_at(std::size_t position) {
        match best;
        if (size_ - position < 4) {
            return best;
        }
        std::size_t most = std::min(max_match, size_ - position);
        const std::uint8_t* at = bytes_ + position;
        std::uint32_t four = read_le32_word(at);
        std::size_t reach = std::min(position, max_distance);
        // A candidate whose first three bytes differ is no match; one tried
        // twice does not replace itself.
        auto try_distance = [&](std::size_t distance) {
            if (((read_le32_word(at - distance) ^ four) & 0xFFFFFF) != 0) {
                return;
            }
            std::size_t length = match_length(at, at - distance, min_match, most);
            if (length > best.length) {
                best = {length, distance};
            }
        };
        if (row_bytes_ != 0 && row_bytes_ <= reach) {
            try_distance(row_bytes_);
        }
        if (reach >= 1) {
            try_distance(1);
        }
        if (chain_ == 0) {
            return best;
        }
        std::uint32_t& last = last_[hash_of(four & 0xFFFFFF)];
        std::uint32_t earlier = last;
        enter(position, last);
        if (earlier == 0) {
            return best;
        }
        std::size_t distance = position - (earlier - 1);
        for (int tries = 0; tries < chain_ && distance <= reach && best.length < most; ++tries) {
            try_distance(distance);
            std::size_t back = before_[(position - distance) % max_distance];
            if (back == 0) {
                break;
            }
            distance += back;
        }
        return best;
    }

    // How many of the positions from position on (at most 6) start no match
    // of three bytes one row up or one byte back, found for eight bytes at a
    // time: the bytes there can go out as literals without a look at each.
    // Only for the matching that tries nothing else; 0 where the eight bytes
    // or the candidates are not all there.
    std::size_t positions_without_match(std::size_t position) const {
        bool row_tried = row_bytes_ != 0 && row_bytes_ <= max_distance;
        if (size_ - position < 8 || position < 1 || (row_tried && row_bytes_ > position)) {
            return 0;
        }
        const std::uint8_t* at = bytes_ + position;
        std::uint64_t here = read_le64(at);
        std::uint64_t starts = three_equal_from(here, read_le64(at - 1));
        if (row_tried) {
            starts |= three_equal_from(here, read_le64(at - row_bytes_));
        }
        return starts == 0 ? 6 : static_cast<std::size_t>(std::countr_zero(starts)) / 8;
    }

  private:
    // The high bit of byte i of the result is set where bytes i, i + 1 and
    // i + 2 of the two words are equal, for i up to 5; no other bit is.
    static std::uint64_t three_equal_from(std::uint64_t a, std::uint64_t b) {
        std::uint64_t differ = a ^ b;
        constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
        std::uint64_t equal = ~(((differ & low_bits) + low_bits) | differ | low_bits);
        return equal & (equal >> 8) & (equal >> 16);
    }

    // About one entry for 32 bytes: on picture rows the candidates one row up
    // and one byte back find most matches, and a small table is few fresh
    // pages.
    static int hash_bits(std::size_t size) {
        return std::clamp(static_cast<int>(std::bit_width(size)) - 5, 9, 15);
    }

    std::uint32_t hash_of(std::uint32_t three) const {
        return (three * 0x9E3779B1u) >> (32 - bits_);
    }

    void enter(std::size_t position, std::uint32_t& last) {
        std::size_t back = last == 0 ? 0 : position - (last - 1);
        before_[position % max_distance] =
            static_cast<std::uint16_t>(back < max_distance ? back : 0);
        last = static_cast<std::uint32_t>(position + 1);
    }

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t row_bytes_;
    int chain_;
    int bits_;
    std::vector<std::uint32_t> last_;
    std::vector<std::uint16_t> before_;
};

struct symbol_list {
    std::vector<std::uint32_t> symbols;
    symbol_counts counts;

    void add_literal(std::uint8_t byte) {
        symbols.push_back(literal_symbol(byte));
        ++counts.literal_length[byte];
    }

    void add_match(const match& found) {
        coded length = code_of_length(found.length);
        coded distance = code_of_distance(found.distance);
        symbols.push_back(match_symbol(length, distance));
        ++counts.literal_length[length.code];
        ++counts.distance[distance.code];
    }
};

// How many earlier places of the same hash the thorough effort tries. On the
// kitty picture at 1920x1440, 64 packs within 1% of what 256 does, in a third
// of the time. The quick effort tries none: on the sheet their matches, short
// and from all distances, cost more bits than the bytes they stand for (the
// 18 test sheets come out 1% larger with the last place of each hash tried),
// and looking takes a fifth of the deflate's time.
constexpr int thorough_chain = 64;

symbol_list find_matches(const std::uint8_t* bytes, std::size_t size, std::size_t row_bytes,
                         deflate_effort effort) {
    bool thorough = effort == deflate_effort::thorough;
    symbol_list out;
    // A sheet's rows come to about one symbol for four bytes.
    out.symbols.reserve(size / 2 + 16);
    match_finder finder(bytes, size, row_bytes, thorough ? thorough_chain : 0);
    std::size_t position = 0;
    if (!thorough) {
        // Greedy: the longest match where there is one, else a literal.
        while (position < size) {
            for (std::size_t plain = finder.positions_without_match(position); plain > 0; --plain) {
                out.add_literal(bytes[position++]);
            }
            match found = finder.longest_at(position);
            if (found.length < min_match) {
                out.add_literal(bytes[position++]);
                continue;
            }
            out.add_match(found);
            position += found.length;
        }
        return out;
    }
    match current = size > 0 ? finder.longest_at(0) : match{};
    while (position < size) {
        if (current.length < min_match) {
            out.add_literal(bytes[position]);
            if (++position < size) {
                current = finder.longest_at(position);
            }
            continue;
        }
        // Entered already: the position, and the next one too where the
        // matching looked for a longer match.
        std::size_t entered = position + 1;
        if (current.length < max_match && position + 1 < size) {
            match next = finder.longest_at(position + 1);
            entered = position + 2;
            if (next.length > current.length) {
                out.add_literal(bytes[position]);
                ++position;
                current = next;
                continue;
            }
        }
        out.add_match(current);
        std::size_t end = position + current.length;
        for (std::size_t inside = entered; inside < end && inside + min_match <= size; ++inside) {
            finder.insert(inside);
        }
        position = end;
        if (position < size) {
            current = finder.longest_at(position);
        }
    }
    return out;
}

// The canonical codes of the lengths, bit-reversed: deflate sends a Huffman
// code from its top bit, and everything else from the bottom bit up.
template <std::size_t N>
std::array<std::uint16_t, N> codes_of(const std::array<std::uint8_t, N>& lengths) {
    std::array<unsigned, max_code_bits + 1> of_length{};
    for (std::uint8_t length : lengths) {
        ++of_length[length];
    }
    of_length[0] = 0;
    std::array<unsigned, max_code_bits + 1> next{};
    unsigned code = 0;
    for (std::size_t bits = 1; bits <= max_code_bits; ++bits) {
        code = (code + of_length[bits - 1]) << 1;
        next[bits] = code;
    }
    std::array<std::uint16_t, N> codes{};
    for (std::size_t symbol = 0; symbol < N; ++symbol) {
        unsigned length = lengths[symbol];
        if (length == 0) {
            continue;
        }
        unsigned value = next[length]++;
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < length; ++bit) {
            reversed = (reversed << 1) | ((value >> bit) & 1);
        }
        codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// Bits packed from the bottom bit of each byte up, into a buffer sized for
// the most the stream can take.
class bit_writer {
  public:
    explicit bit_writer(std::size_t most) : buffer_(new std::uint8_t[most]) {}

    // At most 32 bits, none above count.
    void put(std::uint32_t value, unsigned count) {
        pending_ |= std::uint64_t{value} << pending_bits_;
        pending_bits_ += count;
        if (pending_bits_ >= 32) {
            for (int i = 0; i < 4; ++i) {
                buffer_[size_++] = static_cast<std::uint8_t>(pending_ >> (8 * i));
            }
            pending_ >>= 32;
            pending_bits_ -= 32;
        }
    }

    // Pads the last byte with 0 bits, and adds whole bytes after it.
    void end_bits() {
        for (; pending_bits_ > 0; pending_bits_ -= std::min(pending_bits_, 8u)) {
            buffer_[size_++] = static_cast<std::uint8_t>(pending_);
            pending_ >>= 8;
        }
    }

    void put_be32(std::uint32_t value) {
        write_be32(buffer_.get() + size_, value);
        size_ += 4;
    }

    std::vector<std::uint8_t> bytes() const { return {buffer_.get(), buffer_.get() + size_}; }

  private:
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t size_ = 0;
    std::uint64_t pending_ = 0;
    unsigned pending_bits_ = 0;
};

// The code lengths of both alphabets as deflate sends them: 16 repeats the
// length before 3 to 6 times, 17 gives 3 to 10 zeros and 18 11 to 138, each
// with its count in extra bits.
struct length_run {
    std::uint8_t symbol;
    std::uint8_t repeat;
};

std::vector<length_run> run_lengths(const std::uint8_t* lengths, std::size_t count) {
    std::vector<length_run> runs;
    for (std::size_t at = 0; at < count;) {
        std::uint8_t length = lengths[at];
        std::size_t run = 1;
        while (at + run < count && lengths[at + run] == length) {
            ++run;
        }
        at += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138)) {
                runs.push_back(
                    {18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
            }
            if (run >= 3) {
                runs.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            runs.push_back({length, 0});
            for (--run; run >= 3; run -= std::min<std::size_t>(run, 6)) {
                runs.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
            }
        }
        for (; run > 0; --run) {
            runs.push_back({length, 0});
        }
    }
    return runs;
}

constexpr unsigned repeat_bits(std::uint8_t symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

std::uint32_t adler32_of(const std::uint8_t* bytes, std::size_t size) {
    // 5552 bytes is the most after which the two sums cannot pass 32 bits.
    constexpr std::size_t block = 5552;
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    while (size > 0) {
        std::size_t now = std::min(size, block);
        std::size_t at = 0;
        for (; at + 4 <= now; at += 4) {
            low += bytes[at];
            high += low;
            low += bytes[at + 1];
            high += low;
            low += bytes[at + 2];
            high += low;
            low += bytes[at + 3];
            high += low;
        }
        for (; at < now; ++at) {
            low += bytes[at];
            high += low;
        }
        low %= modulus;
        high %= modulus;
        bytes += now;
        size -= now;
    }
    return high << 16 | low;
}

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        table[byte] = crc;
    }
    return table;
}();

// The count of codes sent for an alphabet: up to its last used one, and at
// least `fewest`.
template <std::size_t N>
std::size_t codes_sent(const std::array<std::uint8_t, N>& lengths, std::size_t fewest) {
    std::size_t count = N;
    while (count > fewest && lengths[count - 1] == 0) {
        --count;
    }
    return count;
}

template <std::size_t N>
std::array<std::uint8_t, N> code_lengths(const std::array<std::uint32_t, N>& counts, int limit) {
    std::array<std::uint8_t, N> lengths{};
    limited_code_lengths(counts, limit, lengths);
    return lengths;
}

} // namespace

void limited_code_lengths(std::span<const std::uint32_t> counts, int limit,
                          std::span<std::uint8_t> lengths) {
    constexpr std::size_t most = literal_length_codes;
    std::size_t symbols = std::min({counts.size(), lengths.size(), most});
    std::fill(lengths.begin(), lengths.end(), 0);
    std::array<std::uint32_t, most> weights{};
    std::array<std::uint16_t, most> used{};
    std::size_t leaves = 0;
    for (std::size_t symbol = 0; symbol < symbols; ++symbol) {
        weights[symbol] = counts[symbol];
        if (counts[symbol] != 0) {
            used[leaves++] = static_cast<std::uint16_t>(symbol);
        }
    }
    for (std::size_t symbol = 0; leaves < 2 && symbol < symbols; ++symbol) {
        if (weights[symbol] == 0) {
            weights[symbol] = 1;
            used[leaves++] = static_cast<std::uint16_t>(symbol);
        }
    }
    if (leaves < 2) {
        // One symbol: one bit, the other code left unused.
        if (leaves == 1) {
            lengths[used[0]] = 1;
        }
        return;
    }
    std::array<std::uint32_t, 2 * most> weight{};
    std::array<std::uint16_t, 2 * most> parent{};
    std::array<std::uint8_t, 2 * most> depth{};
    for (;;) {
        std::sort(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(leaves),
                  [&](std::uint16_t a, std::uint16_t b) {
                      return weights[a] != weights[b] ? weights[a] < weights[b] : a < b;
                  });
        for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
            weight[leaf] = weights[used[leaf]];
        }
        // The nodes made are in order of weight, so the two lightest left
        // are each the lighter of the next leaf and the next node.
        std::size_t next_leaf = 0;
        std::size_t next_node = leaves;
        std::size_t nodes = 2 * leaves - 1;
        for (std::size_t made = leaves; made < nodes; ++made) {
            std::size_t pair[2];
            for (std::size_t& taken : pair) {
                bool leaf_lighter = next_leaf < leaves &&
                                    (next_node == made || weight[next_leaf] <= weight[next_node]);
                taken = leaf_lighter ? next_leaf++ : next_node++;
            }
            weight[made] = weight[pair[0]] + weight[pair[1]];
            parent[pair[0]] = parent[pair[1]] = static_cast<std::uint16_t>(made);
        }
        depth[nodes - 1] = 0;
        int deepest = 0;
        for (std::size_t node = nodes - 1; node-- > 0;) {
            depth[node] = static_cast<std::uint8_t>(depth[parent[node]] + 1);
            deepest = std::max(deepest, static_cast<int>(depth[node]));
        }
        if (deepest <= limit) {
            break;
        }
        // Halving brings the weights closer together, down to all 1, where
        // the tree is as flat as the count of symbols allows.
        bool changed = false;
        for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
            std::uint32_t& leaf_weight = weights[used[leaf]];
            std::uint32_t halved = leaf_weight > 2 ? leaf_weight / 2 + 1 : 1;
            changed = changed || halved != leaf_weight;
            leaf_weight = halved;
        }
        if (!changed) {
            break;
        }
    }
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        lengths[used[leaf]] = depth[leaf];
    }
}

std::vector<std::uint8_t> deflate_zlib_stream(const std::uint8_t* bytes, std::size_t size,
                                              std::size_t row_bytes, deflate_effort effort) {
    symbol_list found = find_matches(bytes, size, row_bytes, effort);
    ++found.counts.literal_length[end_of_block];

    auto literal_lengths = code_lengths(found.counts.literal_length, max_code_bits);
    auto literal_codes = codes_of(literal_lengths);
    auto distance_lengths = code_lengths(found.counts.distance, max_code_bits);
    auto distance_codes_used = codes_of(distance_lengths);

    std::size_t literals_sent = codes_sent(literal_lengths, first_length_code);
    std::size_t distances_sent = codes_sent(distance_lengths, 1);
    std::array<std::uint8_t, literal_length_codes + distance_codes> both{};
    std::copy_n(literal_lengths.begin(), literals_sent, both.begin());
    std::copy_n(distance_lengths.begin(), distances_sent, both.begin() + literals_sent);
    std::vector<length_run> runs = run_lengths(both.data(), literals_sent + distances_sent);
    std::array<std::uint32_t, code_length_codes> run_counts{};
    for (const length_run& run : runs) {
        ++run_counts[run.symbol];
    }
    auto run_lengths_of = code_lengths(run_counts, max_code_length_bits);
    auto run_codes = codes_of(run_lengths_of);
    std::size_t run_lengths_sent = code_length_codes;
    while (run_lengths_sent > 4 && run_lengths_of[code_length_order[run_lengths_sent - 1]] == 0) {
        --run_lengths_sent;
    }

    // A literal takes at most 15 bits and a match of three bytes or more at
    // most 48, so two bytes for each byte, the tables and the wrapping bound
    // the stream.
    bit_writer out(2 * size + 1024);
    out.put(0x78, 8); // deflate with a 32 KiB window
    out.put(0x01, 8); // no preset dictionary; 0x7801 is a multiple of 31, as required
    out.put(1, 1);    // the final block
    out.put(2, 2);    // with Huffman codes of its own
    out.put(static_cast<std::uint32_t>(literals_sent - first_length_code), 5);
    out.put(static_cast<std::uint32_t>(distances_sent - 1), 5);
    out.put(static_cast<std::uint32_t>(run_lengths_sent - 4), 4);
    for (std::size_t i = 0; i < run_lengths_sent; ++i) {
        out.put(run_lengths_of[code_length_order[i]], 3);
    }
    for (const length_run& run : runs) {
        out.put(run_codes[run.symbol] | std::uint32_t{run.repeat} << run_lengths_of[run.symbol],
                run_lengths_of[run.symbol] + repeat_bits(run.symbol));
    }
    for (std::uint32_t symbol : found.symbols) {
        std::uint32_t literal_length = symbol & 0x1FF;
        unsigned bits = literal_lengths[literal_length];
        if (literal_length < end_of_block) {
            out.put(literal_codes[literal_length], bits);
            continue;
        }
        std::uint32_t distance = (symbol >> 9) & 0x1F;
        out.put(literal_codes[literal_length] | ((symbol >> 14) & 0x1F) << bits,
                bits + length_extra_bits[literal_length - first_length_code]);
        unsigned distance_bits = distance_lengths[distance];
        out.put(distance_codes_used[distance] | (symbol >> 19) << distance_bits,
                distance_bits + distance_extra_bits[distance]);
    }
    out.put(literal_codes[end_of_block], literal_lengths[end_of_block]);
    out.end_bits();
    out.put_be32(adler32_of(bytes, size));
    return out.bytes();
}

std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}
