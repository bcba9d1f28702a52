// The lines and numbers of a BDF file, for its reader: every line bounded in
// length, every number in its range.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest line read. The longest a glyph row can be is 1,024 hex digits
// (bdf_max_bbx_side pixels); the rest is room for a long copyright notice.
inline constexpr std::size_t bdf_max_line_bytes = 4096;

struct bdf_line_reader {
    std::string_view text; // the whole file
    std::size_t at = 0;    // where the next line begins
    int number = 0;        // the number of the line last read, from 1
};

enum bdf_line_status { bdf_line_ok, bdf_line_end, bdf_line_too_long, bdf_line_nul };

// The next line, without its line end (LF or CR LF) and trailing blanks.
bdf_line_status next_bdf_line(bdf_line_reader& reader, std::string_view* line);

// The line's words, split at runs of spaces and tabs. At most max_words are
// made; the count made, or max_words + 1 when there were more.
int split_bdf_words(std::string_view line, std::string_view* words, int max_words);

// A decimal integer, optionally negative, from minimum to maximum. False
// when the word is no such number; the message then says why, naming what.
bool read_bdf_number(std::string_view word, long minimum, long maximum, const char* what,
                     int* value, std::string* message);

// The rest of the line after its first word and the blanks around it.
std::string_view bdf_line_rest(std::string_view line);

// Text of the file as a message quotes it: each byte that is no printable
// ASCII written as \xNN, so that a font cannot send the terminal a control
// sequence (or half a character) through its reader's messages.
std::string printable_bdf_text(std::string_view text);
