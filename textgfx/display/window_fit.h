// Where the window goes on the desktop and where the picture goes in the
// window. Mode 0x13's 320x200 pixels filled a 4:3 monitor, so the picture is
// 320x240 in shape; whole multiples of that keep every pixel the same size.
#pragma once

inline constexpr int picture_width = 320;
inline constexpr int picture_height = 240;
// Smaller than this, strokes one pixel wide become hard to see.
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

// The window's own area: the largest whole multiple of the picture that fits
// the usable desktop together with the borders, but never under the smallest
// scale, centred on it with its borders (and so spilling over evenly where
// even the smallest does not fit).
pixel_rect fit_window(pixel_rect usable, window_borders borders = {});

// The picture in a drawable of this size: as large as fits with its shape
// kept, centred, leaving bars at two sides.
pixel_rect fit_picture(int width, int height);
