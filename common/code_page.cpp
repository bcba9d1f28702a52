// A code page is read from iconv one byte at a time: each code converted
// alone to UTF-32 gives its character, or tells that the page has none for it.

#include "common/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// What one code converts to.
enum code_result { code_character, code_none, code_needs_more };

code_result convert_code(iconv_t converter, unsigned char code, char32_t* character) {
    char in = static_cast<char>(code);
    char* in_at = &in;
    std::size_t in_left = 1;
    unsigned char out[8];
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
        return errno == EINVAL ? code_needs_more : code_none;
    }
    // One byte of a page of one byte a character is one character: four
    // bytes of UTF-32. A page that makes two of one byte is no such page.
    if (sizeof out - out_left != 4) {
        return code_needs_more;
    }
    *character = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                       static_cast<std::uint32_t>(out[3]) << 24);
    return code_character;
}

} // namespace

bool load_code_page(const char* name, code_page* page, std::string* error) {
    iconv_t converter = iconv_open("UCS-4LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        *error = std::string("unknown code page '") + name + "' (iconv --list names them)";
        return false;
    }
    page->character_count = 0;
    bool single_byte = true;
    for (int code = 0; code < 256 && single_byte; ++code) {
        char32_t character = no_character;
        code_result result = convert_code(converter, static_cast<unsigned char>(code), &character);
        single_byte = result != code_needs_more;
        page->characters[code] = result == code_character ? character : no_character;
        if (result == code_character) {
            page->by_character[page->character_count++] = {character,
                                                           static_cast<unsigned char>(code)};
        }
    }
    iconv_close(converter);
    if (!single_byte) {
        *error = std::string("'") + name + "' is no code page of one byte a character";
        return false;
    }
    // Stable, so that of two codes for one character the lower comes first.
    std::stable_sort(page->by_character, page->by_character + page->character_count,
                     [](const code_page::entry& a, const code_page::entry& b) {
                         return a.character < b.character;
                     });
    return true;
}

int code_for_character(const code_page& page, char32_t character) {
    const code_page::entry* end = page.by_character + page.character_count;
    const code_page::entry* found =
        std::lower_bound(page.by_character, end, character,
                         [](const code_page::entry& e, char32_t c) { return e.character < c; });
    return found != end && found->character == character ? found->code : -1;
}
