#include "common/quote_name.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence that starts at, or 0 where the
// bytes there are none: a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate or a code point past U+10FFFF. Sets *code.
std::size_t utf8_sequence(std::string_view text, std::size_t at, std::uint32_t* code) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

bool is_control(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

void append_octal(std::string& out, std::uint8_t byte) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + (byte >> 3 & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// The C escape of a control character that has one, else 0.
char c_escape(std::uint32_t code) {
    switch (code) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\v':
        return 'v';
    case '\f':
        return 'f';
    case '\r':
        return 'r';
    default:
        return 0;
    }
}

} // namespace

std::string quote_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t code = 0;
        std::size_t length = utf8_sequence(text, at, &code);
        if (length == 0 || is_control(code)) {
            char escape = length == 1 ? c_escape(code) : 0;
            if (escape != 0) {
                out += '\\';
                out += escape;
            } else {
                for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i) {
                    append_octal(out, static_cast<std::uint8_t>(text[at + i]));
                }
            }
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
