// Small pieces of the escape sequences the terminal pictures are made of,
// appended in place. Appending, not string concatenation: g++ 12 at -O3
// takes "#" + std::to_string(n) for an overlapping copy and fails the build.
#pragma once

#include <charconv>
#include <string>

inline void append_number(std::string& out, int value) {
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error; // 16 characters hold every int
    out.append(digits, end);
}

// The cursor to a 0-based row and column.
inline void append_cursor_move(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}
