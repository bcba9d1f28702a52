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

// Decodes the bytes. False where they are no valid UTF-8 (a byte that
// begins no character, a sequence cut short, an overlong form, a surrogate),
// with bad set to the place of the first such byte. A byte-order mark at the
// start is dropped, as editors write one.
bool decode_utf8_text(const std::uint8_t* bytes, std::size_t length,
                      std::vector<char32_t>* characters, text_position* bad);
