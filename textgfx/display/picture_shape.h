// The shape of a frame's picture on a screen that shows the game's pixels as
// they were: each 6/5 as tall as it is wide (frame_view.h), so a frame W x H
// pixels is a picture of W x 6H/5, the 320x200 screen one of 4:3.
#pragma once

// The frame's size in pixels, width by height, each side at least 1.
struct frame_size {
    int width;
    int height;
};

// The picture's height for a width, in whole rows: width * 6H / 5W, rounded
// down.
int picture_height_for(frame_size frame, int width);

// The widest picture whose height (as picture_height_for gives it) is at
// most `height`; 0 where there is none.
int picture_width_within(frame_size frame, int height);

// The step between picture widths whose height comes out in whole rows, so
// that their shape is exact: 4 for the 320x200 screen (4:3). Where such
// widths lie further apart than a few pixels, every width is taken, its
// height rounded down to a whole row, and this is 1.
int picture_width_step(frame_size frame);
