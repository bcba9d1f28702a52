// How a message box breaks a paragraph into lines: greedy, at spaces. Kept
// apart and small, so that it can follow the interpreter's own rule exactly
// where the two are found to differ.
#pragma once

#include <cstddef>
#include <vector>

// The characters [begin, end) of the paragraph that one line shows.
struct wrapped_line {
    std::size_t begin;
    std::size_t end;
};

struct wrap_result {
    std::vector<wrapped_line> lines;
    // The first character of each word wider than the box, which had to be
    // broken inside; each word once.
    std::vector<std::size_t> broken_words;
};

// A line takes characters while their advances fit in box_width; where the
// next would not fit, the line ends at the last space before it (the spaces
// there belong to no line) or, in a word that fills the whole line alone,
// just before that character. A line holds one character at least, so a
// glyph wider than the box stands alone. A paragraph of no characters is one
// empty line; so is the first of one whose opening spaces leave its first
// word no room.
wrap_result wrap_paragraph(const std::vector<int>& advances, const std::vector<bool>& spaces,
                           int box_width);
