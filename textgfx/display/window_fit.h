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

// The largest whole multiple of the picture that fits the usable desktop,
// but never under the smallest scale, centred on it (and so spilling over
// evenly where even the smallest does not fit).
pixel_rect fit_window(pixel_rect usable);

// The picture in a drawable of this size: as large as fits with its shape
// kept, centred, leaving bars at two sides.
pixel_rect fit_picture(int width, int height);
