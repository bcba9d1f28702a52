// The drawing state that all text graphics share, and the four screen
// operations of the program: enter the 320x200 256-colour mode, set the text
// colour, wait for a key, return to text mode.
#pragma once

#include <cstdint>

#include "textgfx/frame_view.h"

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int frame_buffer_bytes = screen_width * screen_height;

// Inclusive bounds: a pixel may change only if left <= x <= right and
// top <= y <= bottom.
struct clip_rect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

// One byte per pixel, pixel (x, y) at y * 320 + x. Null until
// enter_graphics_mode; it stays set after restore_text_mode.
extern std::uint8_t* frame_buffer;
// 0, 0, 319, 199 from the start; the program never changes it.
extern clip_rect clip_window;
// The palette index written for each set bit of a glyph; high byte always 0.
extern std::uint16_t text_color;
// Where draw_text places the next glyph of a string.
extern std::int16_t text_cursor_x;

// Points frame_buffer at the emulated display memory, clears all of it to
// index 0 and opens the display. False when the screen the user named cannot
// start (see display_open); drawing still works, into memory.
bool enter_graphics_mode();
// The same for a frame that no screen shows, such as one written to a file:
// no display is opened, and wait_for_key must not be called.
void enter_graphics_mode_in_memory();
void set_text_color(std::uint8_t color);
// Shows the frame and waits for one key; returns its code, 0 to 255, or -1
// when the screen the user named could not show it after all.
int wait_for_key();
void restore_text_mode();

// The frame as drawn so far, for a caller that writes it out: 320x200, its
// pixels null until enter_graphics_mode.
frame_view drawn_frame();
