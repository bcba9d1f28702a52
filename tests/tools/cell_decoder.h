// Reads a braille picture back from character cells, written apart from the
// program's encoder so that the tests check it rather than repeat it. Cells
// come either from terminal output played onto a grid (cursor moves and
// printable UTF-8) or from the lines of a captured screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct cell_grid {
    int columns = 0;
    int rows = 0;
    std::vector<char32_t> cells; // row by row, U' ' where nothing was written
};

inline cell_grid make_cell_grid(int columns, int rows) {
    return cell_grid{columns, rows,
                     std::vector<char32_t>(static_cast<std::size_t>(columns * rows), U' ')};
}

// One UTF-8 character starting at text[at]; advances at. False on bytes that
// are no UTF-8.
inline bool take_utf8(const std::string& text, std::size_t& at, char32_t& code) {
    auto lead = static_cast<unsigned char>(text[at]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) {
        return false;
    }
    code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Plays terminal output: "ESC [ row ; column H" moves the cursor, "ESC [ 2 J"
// clears, other CSI sequences and control bytes change no cell, and every other
// character is written at the cursor, which moves right. False on a character
// written outside the grid or on bytes that are no UTF-8.
inline bool play_terminal_output(cell_grid& grid, const std::string& bytes) {
    int row = 0;
    int column = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                ++end;
            }
            if (end == bytes.size()) {
                return false;
            }
            std::string params = bytes.substr(at + 2, end - at - 2);
            if (bytes[end] == 'H') {
                int r = 1;
                int c = 1;
                std::sscanf(params.c_str(), "%d;%d", &r, &c);
                row = r - 1;
                column = c - 1;
            } else if (bytes[end] == 'J' && params == "2") {
                grid.cells.assign(grid.cells.size(), U' ');
            }
            at = end + 1;
            continue;
        }
        if (byte < 0x20) {
            ++at;
            continue;
        }
        char32_t code = 0;
        if (!take_utf8(bytes, at, code)) {
            return false;
        }
        if (row < 0 || row >= grid.rows || column < 0 || column >= grid.columns) {
            return false;
        }
        grid.cells[static_cast<std::size_t>(row * grid.columns + column)] = code;
        ++column;
    }
    return true;
}

// Fills the grid from captured lines, one character a cell; missing cells stay
// spaces. False when a line is longer than the grid or is no UTF-8.
inline bool read_cell_lines(cell_grid& grid, const std::string& text) {
    int row = 0;
    int column = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            ++row;
            column = 0;
            ++at;
            continue;
        }
        char32_t code = 0;
        if (!take_utf8(text, at, code)) {
            return false;
        }
        if (row >= grid.rows || column >= grid.columns) {
            return false;
        }
        grid.cells[static_cast<std::size_t>(row * grid.columns + column)] = code;
        ++column;
    }
    return true;
}

inline bool is_braille(char32_t code) {
    return code >= 0x2800 && code <= 0x28FF;
}

// The dots of the picture whose top-left cell is (left, top), across x down
// cells: 2 * across by 4 * down values, 1 for a dot. In Unicode's numbering the
// dots 1 to 3 run down the left column and 4 to 6 down the right, with 7 and 8
// below them, dot n being bit n - 1. False when a cell of the picture holds
// anything but a space or a braille pattern.
inline bool read_braille_dots(const cell_grid& grid, int left, int top, int across, int down,
                              std::vector<std::uint8_t>& dots) {
    int width = 2 * across;
    dots.assign(static_cast<std::size_t>(width * 4 * down), 0);
    for (int row = 0; row < down; ++row) {
        for (int column = 0; column < across; ++column) {
            int r = top + row;
            int c = left + column;
            if (r < 0 || r >= grid.rows || c < 0 || c >= grid.columns) {
                return false;
            }
            char32_t code = grid.cells[static_cast<std::size_t>(r * grid.columns + c)];
            if (code == U' ') {
                continue;
            }
            if (!is_braille(code)) {
                return false;
            }
            unsigned pattern = code - 0x2800;
            for (int dot_y = 0; dot_y < 4; ++dot_y) {
                for (int dot_x = 0; dot_x < 2; ++dot_x) {
                    int bit = dot_y < 3 ? dot_x * 3 + dot_y : 6 + dot_x;
                    if (pattern & (1u << bit)) {
                        int x = 2 * column + dot_x;
                        int y = 4 * row + dot_y;
                        dots[static_cast<std::size_t>(y * width + x)] = 1;
                    }
                }
            }
        }
    }
    return true;
}

// The cells outside the rectangle that hold anything but a space.
inline int count_cells_outside(const cell_grid& grid, int left, int top, int across, int down) {
    int count = 0;
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            bool inside = r >= top && r < top + down && c >= left && c < left + across;
            if (!inside && grid.cells[static_cast<std::size_t>(r * grid.columns + c)] != U' ') {
                ++count;
            }
        }
    }
    return count;
}
