// The text of a proof, as the user typed it: UTF-8, decoded by glibc's
// iconv into Unicode characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a character stands in the text: line and column from 1, a column
// counting characters, a line ending at each line feed.
struct text_position {
    int line;
    int column;
};

enum utf8_result {
    utf8_ok,
    utf8_invalid,      // no valid UTF-8: bad is the place of the first such byte
    utf8_no_converter, // iconv cannot convert from UTF-8 here at all
};

// Decodes the bytes. Invalid are a byte that begins no character, a sequence
// cut short, an overlong form and a surrogate. A byte-order mark at the start
// is dropped, as editors write one.
utf8_result decode_utf8_text(const std::uint8_t* bytes, std::size_t length,
                             std::vector<char32_t>* characters, text_position* bad);
