// The frame as character cells: braille patterns, each cell holding a
// block of 2x4 dots. This part only turns pixels into text; the terminal
// backend owns the device and writes the text.
//
// A braille cell and its dots, with the bit each dot sets in the pattern
// U+2800 + bits:
//
//     +-----+-----+
//     | 0x01| 0x08|   row 0
//     | 0x02| 0x10|   row 1
//     | 0x04| 0x20|   row 2
//     | 0x40| 0x80|   row 3
//     +-----+-----+
//      left  right
//
// The picture is monochrome: index 0 is background, every other index is ink
// (on the sheet that means index 15). On a terminal with a cell for every 2x4
// pixels of the frame (160x50 cells for the 320x200 screen) each pixel is one
// dot, so every pixel can be read back from the cells. A smaller terminal
// gets a coarser dot grid of the same shape, and a dot is set when any pixel
// of the block it stands for is ink, so no stroke vanishes. The dots are as
// tall as they are wide: the picture keeps the frame's pixels square.
#pragma once

#include <cstdint>
#include <string>

#include "textgfx/frame_view.h"

// The cells that show a frame of this many pixels exactly: a cell holds 2x4.
inline constexpr int braille_columns_for(int frame_width) {
    return (frame_width + 1) / 2;
}
inline constexpr int braille_rows_for(int frame_height) {
    return (frame_height + 3) / 4;
}

// Where and how finely the picture is drawn on a terminal of a given size.
struct picture_layout {
    int dots_across; // the dot grid, the frame's size when the picture is exact
    int dots_down;
    int columns; // cells the picture takes
    int rows;
    int left; // the picture's first cell, 0-based, centred on the terminal
    int top;
};

// The layout of a frame frame_width x frame_height for a terminal of so many
// cells; sizes below 1 count as 1.
picture_layout lay_out_picture(int terminal_columns, int terminal_rows, int frame_width,
                               int frame_height);

// The braille pattern bits of the cell at (column, row) of the picture.
std::uint8_t encode_picture_cell(frame_view frame, const picture_layout& layout, int column,
                                 int row);

// Appends the text that draws the whole picture: for each row of cells a
// cursor move to its start, then its cells as UTF-8, a space for a cell
// without dots. Nothing is written outside the picture's cells.
void append_picture_text(std::string& out, frame_view frame, const picture_layout& layout);
