// Where the window goes on the desktop and where the picture goes in the
// window. A frame W x H pixels is a picture of W x 6H/5 in shape
// (picture_shape.h): the 320x200 screen is 320x240, as mode 0x13 filled a
// 4:3 monitor. Whole multiples of that keep every pixel the same size.
#pragma once

#include "textgfx/display/picture_shape.h"

// A frame as small as the screen is still small at its own size: strokes one
// pixel wide become hard to see; its window is at least twice that.
inline constexpr int smallest_window_scale = 2;

struct pixel_rect {
    int x;
    int y;
    int width;
    int height;
};

// What the window manager adds around a window's own area: the title bar
// and the frame, in pixels at each side.
struct window_borders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The window's own area, centred on the usable desktop together with the
// borders: the largest whole multiple of the picture that fits, never under
// the smallest scale for a frame no larger than the 320x200 screen (spilling
// over evenly where even that does not fit), and for a larger frame that
// does not fit even once, the picture made smaller to fit, its shape kept.
pixel_rect fit_window(frame_size frame, pixel_rect usable, window_borders borders = {});

// The picture in a drawable of this size: as large as fits with its shape
// kept, centred, leaving bars at two sides.
pixel_rect fit_picture(frame_size frame, int width, int height);
