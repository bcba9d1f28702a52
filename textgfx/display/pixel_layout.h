// Where the frame goes on a terminal that shows pixels, and which frame pixel
// each picture pixel shows. The picture has the game's pixel shape
// (picture_shape.h): a frame FW x FH is a picture W wide and W*6FH/5FW high,
// 4:3 for the 320x200 screen as a VGA monitor showed it, nearest-neighbour:
//
//   frame column x covers picture columns floor(x*W/FW) .. floor((x+1)*W/FW)-1
//   frame row    y covers picture rows    floor(y*H/FH) .. floor((y+1)*H/FH)-1
//
// From the frame's own width up (320x240 for the screen) every frame pixel
// covers at least one picture pixel, so sampling the middle of each rectangle
// gives the frame back exactly. Below that the picture is the same mapping
// shrunk, and some frame pixels drop out.
//
// The picture fits the text area counted as whole cells (some terminals count
// their border in the pixel size they report) less its bottom line, where
// xterm draws no sixels and the hint goes.
#pragma once

#include "textgfx/display/picture_shape.h"

// The terminal as its answers and the window size describe it.
struct pixel_terminal {
    int columns;
    int rows;
    int cell_width; // pixels
    int cell_height;
    int max_width; // the largest image it takes, margins in the cell
                   // included; 0 for no limit
    int max_height;
};

struct pixel_layout {
    int width; // the picture; 0 when nothing fits
    int height;
    int left; // the picture's top left corner in the text area, pixels
    int top;
    int column; // the cell that holds that corner, 0-based
    int row;
    int x_in_cell; // the corner's place inside that cell
    int y_in_cell;
    bool exact;         // every frame pixel shows
    int hint_row;       // the free line under the picture, 0-based; -1 for none
    int needed_columns; // the terminal size, in cells, that shows the
    int needed_rows;    // picture exactly
};

pixel_layout lay_out_pixels(const pixel_terminal& terminal, frame_size frame);

// The frame column shown at picture column x of a picture `width` wide, of a
// frame frame_width wide; and the frame row shown at picture row y of one
// `height` high, of a frame frame_height high.
int frame_column_at(int x, int width, int frame_width);
int frame_row_at(int y, int height, int frame_height);
