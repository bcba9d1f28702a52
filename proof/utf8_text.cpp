// UTF-8 to UCS-4LE (UTF-32LE, which glibc converts to without loading a
// module) through iconv, in blocks: the input is converted as far
// as it is valid, and where iconv stops on an invalid or cut sequence, the
// characters already out give the place to report.
#include "proof/utf8_text.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr char32_t byte_order_mark = 0xFEFF;
constexpr std::size_t block_characters = 1024;

text_position position_after(const std::vector<char32_t>& characters) {
    text_position at{1, 1};
    for (char32_t character : characters) {
        if (character == U'\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

void append_block(const unsigned char* out, std::size_t bytes, std::vector<char32_t>* characters) {
    for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
        characters->push_back(
            static_cast<char32_t>(out[at]) | static_cast<char32_t>(out[at + 1]) << 8 |
            static_cast<char32_t>(out[at + 2]) << 16 | static_cast<char32_t>(out[at + 3]) << 24);
    }
}

} // namespace

utf8_result decode_utf8_text(const std::uint8_t* bytes, std::size_t length,
                             std::vector<char32_t>* characters, text_position* bad) {
    characters->clear();
    // A character takes at least one byte: room for all at once, so that the
    // array never grows by copying.
    characters->reserve(length);
    iconv_t converter = iconv_open("UCS-4LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return utf8_no_converter;
    }
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t in_left = length;
    bool valid = true;
    while (in_left > 0) {
        unsigned char out[4 * block_characters];
        char* out_at = reinterpret_cast<char*>(out);
        std::size_t out_left = sizeof out;
        std::size_t result = iconv(converter, &in, &in_left, &out_at, &out_left);
        append_block(out, sizeof out - out_left, characters);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            valid = false; // EILSEQ, or EINVAL for a sequence the text ends in
            break;
        }
    }
    iconv_close(converter);
    if (!valid) {
        *bad = position_after(*characters);
        return utf8_invalid;
    }
    if (!characters->empty() && characters->front() == byte_order_mark) {
        characters->erase(characters->begin());
    }
    return utf8_ok;
}
