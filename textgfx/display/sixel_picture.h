// The frame as a sixel image: the picture of the frame's shape, a colour register for each
// palette index the frame uses, and bands six pixel rows high, each band one
// pass per colour over its columns, run-length encoded:
//
//   ESC P 9 ; 1 q               1:1 pixels; bits left 0 stay as they were
//   " 1 ; 1 ; W ; H             raster attributes: aspect 1:1, W x H pixels
//   # r ; 2 ; R ; G ; B         register r := the colour, in percent
//   # r  <sixels>  $           one colour's pass over the band, then back to
//   # s  <sixels>  -           its start for the next colour; '-' starts the
//                               next band
//   ESC \ (ST)                  the end of the image
//
// A sixel is '?' + six bits, bit 0 the band's top row. "!n c" repeats c n
// times.
#pragma once

#include <cstdint>
#include <string>

#include "textgfx/display/pixel_layout.h"
#include "textgfx/frame_view.h"

// Appends the cursor move to the picture's cell and the image that shows the
// frame there. Sixels start at the cell's corner, so the image is the picture
// with transparent margins above and to its left that put it at its place
// inside the cell: x_in_cell + W wide, y_in_cell + H high.
void append_sixel_picture(std::string& out, frame_view frame, const pixel_layout& layout);
