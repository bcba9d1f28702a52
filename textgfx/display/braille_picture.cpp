// Turns the frame into braille cells: the layout for a terminal size, the dots
// of one cell, and the text of the whole picture.
#include "textgfx/display/braille_picture.h"

#include <algorithm>

#include "textgfx/display/escape_text.h"

namespace {

// The pattern bit of the dot at (column, row) of a cell, as drawn in the
// header.
constexpr std::uint8_t braille_dot_bits[4][2] = {
    {0x01, 0x08},
    {0x02, 0x10},
    {0x04, 0x20},
    {0x40, 0x80},
};

// The source pixels that one dot stands for along one axis: [first, end).
// With as many dots as pixels each dot is one pixel; with fewer, the blocks
// tile the axis without gaps, so every pixel belongs to exactly one dot.
int block_start(int dot, int dots, int pixels) {
    return static_cast<int>(static_cast<long>(dot) * pixels / dots);
}

bool is_block_inked(frame_view frame, const picture_layout& layout, int dot_x, int dot_y) {
    int x_first = block_start(dot_x, layout.dots_across, frame.width);
    int x_end = block_start(dot_x + 1, layout.dots_across, frame.width);
    int y_first = block_start(dot_y, layout.dots_down, frame.height);
    int y_end = block_start(dot_y + 1, layout.dots_down, frame.height);
    for (int y = y_first; y < y_end; ++y) {
        const std::uint8_t* row = frame.pixels + static_cast<std::size_t>(y) * frame.width;
        for (int x = x_first; x < x_end; ++x) {
            if (row[x] != 0) {
                return true;
            }
        }
    }
    return false;
}

// U+2800 + bits in UTF-8: E2, then A0 + the top two bits, then 80 + the rest.
void append_braille(std::string& out, std::uint8_t bits) {
    out += static_cast<char>(0xE2);
    out += static_cast<char>(0xA0 | (bits >> 6));
    out += static_cast<char>(0x80 | (bits & 0x3F));
}

} // namespace

picture_layout lay_out_picture(int terminal_columns, int terminal_rows, int frame_width,
                               int frame_height) {
    int columns = std::max(terminal_columns, 1);
    int rows = std::max(terminal_rows, 1);
    int room_across = 2 * columns;
    int room_down = 4 * rows;

    picture_layout layout{};
    if (room_across >= frame_width && room_down >= frame_height) {
        layout.dots_across = frame_width;
        layout.dots_down = frame_height;
    } else {
        // The largest grid of the frame's shape that fits, never finer than
        // the frame itself.
        int across = std::min(room_across, frame_width);
        auto down = static_cast<int>(static_cast<long>(across) * frame_height / frame_width);
        if (down > room_down) {
            down = room_down;
            across = static_cast<int>(static_cast<long>(down) * frame_width / frame_height);
        }
        layout.dots_across = std::max(across, 1);
        layout.dots_down = std::max(down, 1);
    }
    layout.columns = (layout.dots_across + 1) / 2;
    layout.rows = (layout.dots_down + 3) / 4;
    layout.left = (columns - layout.columns) / 2;
    layout.top = (rows - layout.rows) / 2;
    return layout;
}

std::uint8_t encode_picture_cell(frame_view frame, const picture_layout& layout, int column,
                                 int row) {
    std::uint8_t bits = 0;
    for (int dy = 0; dy < 4; ++dy) {
        int dot_y = 4 * row + dy;
        if (dot_y >= layout.dots_down) {
            break;
        }
        for (int dx = 0; dx < 2; ++dx) {
            int dot_x = 2 * column + dx;
            if (dot_x < layout.dots_across && is_block_inked(frame, layout, dot_x, dot_y)) {
                bits |= braille_dot_bits[dy][dx];
            }
        }
    }
    return bits;
}

void append_picture_text(std::string& out, frame_view frame, const picture_layout& layout) {
    out.reserve(out.size() + static_cast<std::size_t>(layout.rows) * (3 * layout.columns + 12));
    for (int row = 0; row < layout.rows; ++row) {
        append_cursor_move(out, layout.top + row, layout.left);
        for (int column = 0; column < layout.columns; ++column) {
            std::uint8_t bits = encode_picture_cell(frame, layout, column, row);
            if (bits == 0) {
                out += ' ';
            } else {
                append_braille(out, bits);
            }
        }
    }
}
