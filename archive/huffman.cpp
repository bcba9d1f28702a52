// The Huffman method of SCI0 resource volumes.
//
// The stream opens with its code tree, then the codes, read high bit first:
//
//   offset  size
//   +-------+----------+----------------------------------------------------+
//   | 0     | 1        | node count N                                       |
//   | 1     | 1        | the end byte E: the literal E ends the stream      |
//   | 2     | 2 x N    | nodes, the root first                              |
//   | 2+2N  | ...      | codes, high bit of each byte first                 |
//   +-------+----------+----------------------------------------------------+
//
//   node    +---------+-----------------------------------------------------+
//           | value   | the byte a leaf stands for                          |
//           | links   | high nibble: how many nodes on the branch of a 0    |
//           |         | bit lies; low nibble: the same for a 1 bit; 0 and 0:|
//           |         | the node is a leaf                                  |
//           +---------+-----------------------------------------------------+
//
// From the root, each bit follows a link to a node further on, until a leaf
// gives its byte. A 1 bit where the node's 1-link is 0 is an escape instead:
// the next 8 bits are a literal byte, and the literal equal to E ends the
// stream (a leaf never does).
#include "archive/huffman.h"

namespace {

constexpr std::size_t tree_at = 2;

// Bits taken high bit first out of the input after the tree.
struct bit_reader {
    const std::uint8_t* in;
    std::size_t in_size;
    std::size_t next_byte;
    unsigned bit = 8; // of the current byte, 8 when none is held
    std::uint8_t byte = 0;

    // -1 when the input has ended.
    int read() {
        if (bit == 8) {
            if (next_byte >= in_size) {
                return -1;
            }
            byte = in[next_byte++];
            bit = 0;
        }
        return (byte >> (7 - bit++)) & 1;
    }
};

enum symbol_kind { symbol_byte, symbol_end, symbol_cut, symbol_bad };

struct symbol {
    symbol_kind kind;
    std::uint8_t value;
};

// Walks the tree from the root to a leaf or an escape. Every link goes at
// least one node further, so a walk takes at most node_count steps.
symbol read_symbol(const std::uint8_t* nodes, unsigned node_count, unsigned end_byte,
                   bit_reader& bits) {
    unsigned index = 0;
    for (;;) {
        std::uint8_t value = nodes[2 * index];
        std::uint8_t links = nodes[2 * index + 1];
        if (links == 0) {
            return {symbol_byte, value};
        }
        int bit = bits.read();
        if (bit < 0) {
            return {symbol_cut, 0};
        }
        unsigned step = bit ? (links & 0x0F) : (links >> 4);
        if (bit && step == 0) {
            unsigned literal = 0;
            for (int i = 0; i < 8; ++i) {
                int next = bits.read();
                if (next < 0) {
                    return {symbol_cut, 0};
                }
                literal = literal << 1 | static_cast<unsigned>(next);
            }
            return {literal == end_byte ? symbol_end : symbol_byte,
                    static_cast<std::uint8_t>(literal)};
        }
        // A 0-link of 0 on an inner node would loop on the node itself, and
        // a link past the last node leads outside the tree.
        if (step == 0 || index + step >= node_count) {
            return {symbol_bad, 0};
        }
        index += step;
    }
}

} // namespace

decode_result decode_huffman(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                             std::size_t out_size) {
    // An input that ends before the tree is whole has made nothing, which
    // is all that a stream of no bytes has to make.
    decode_status cut = out_size == 0 ? decode_ok : decode_cut_short;
    if (in_size < tree_at) {
        return {cut, in_size, 0};
    }
    unsigned node_count = in[0];
    unsigned end_byte = in[1];
    std::size_t codes_at = tree_at + 2 * static_cast<std::size_t>(node_count);
    // The tree must be whole before any code is read through it, and a tree
    // of no nodes has no root.
    if (codes_at > in_size) {
        return {cut, in_size, 0};
    }
    if (node_count == 0) {
        return {decode_bad_stream, codes_at, 0};
    }
    const std::uint8_t* nodes = in + tree_at;
    bit_reader bits{in, in_size, codes_at};
    std::size_t made = 0;
    for (;;) {
        symbol next = read_symbol(nodes, node_count, end_byte, bits);
        switch (next.kind) {
        case symbol_end:
            return {made == out_size ? decode_ok : decode_cut_short, bits.next_byte, made};
        case symbol_cut:
            // An input that ends once every byte is made ends the stream as
            // the end byte would.
            return {made == out_size ? decode_ok : decode_cut_short, bits.next_byte, made};
        case symbol_bad:
            return {decode_bad_stream, bits.next_byte, made};
        case symbol_byte:
            if (made == out_size) {
                return {decode_overflow, bits.next_byte, made};
            }
            out[made++] = next.value;
            break;
        }
    }
}
