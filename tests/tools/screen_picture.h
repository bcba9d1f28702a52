// Reads the sheet back from a screenshot of a terminal that shows it in real
// pixels (kitty graphics or sixel), written apart from the program's layout
// code so that the end-to-end tests check it rather than repeat it.
//
// The terminal runs with colours no VGA colour comes near: its background, and
// the colour it clears the screen in (the program clears in the terminal's
// black, colour 0, which the scripts set apart from the picture's black). So
// the picture is the one rectangle of other colours in the text area. Its
// place and size come from the screenshot alone; the checks then ask of them
// what the terminal screen promises: the game's pixel shape (4:3 for the
// 320x200 sheet), as large as the text area allows, centred in it, and every
// source pixel back at the centre of the rectangle it covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textgfx/display/vga_palette.h"

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, row by row
};

struct pixel_rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct picture_verdict {
    bool ok = false;
    std::string reason;   // what failed, or what was found when ok
    pixel_rect picture;   // where the picture was found
    int wrong_pixels = 0; // of the frame's pixels sampled back
};

// A binary PPM (P6, 8 bits a channel) as ImageMagick writes it; false for
// anything else.
bool read_ppm(const std::string& bytes, rgb_image& image);

// "WxH+X+Y", as X geometry strings give a rectangle.
bool parse_rect(const std::string& text, pixel_rect& rect);

// "#rrggbb".
bool parse_color(const std::string& text, rgb_color& color);

// "#rrggbb,#rrggbb,...": one colour or more.
bool parse_colors(const std::string& text, std::vector<rgb_color>& colors);

rgb_color pixel_at(const rgb_image& image, int x, int y);

// The frame shown in `area` (the terminal's text area less its bottom line,
// in screenshot coordinates) must equal `frame` (of any size) pixel for pixel,
// with nothing but the `blank` colours (the empty terminal's) around it in the
// area and no pixel of the cursor's colour anywhere outside the picture.
picture_verdict check_shown_picture(const rgb_image& screen, const rgb_image& frame,
                                    pixel_rect area, const std::vector<rgb_color>& blank,
                                    rgb_color cursor);

// After the run: `area` holds only the `blank` colours and a cursor drawn in
// `cursor`, so no picture is left and the cursor shows again.
picture_verdict check_cleared_area(const rgb_image& screen, pixel_rect area,
                                   const std::vector<rgb_color>& blank, rgb_color cursor);
