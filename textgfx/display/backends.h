// The backends behind the display door. Each lives in a file of its own; only
// choose.cpp chooses between them.
#pragma once

#include "textgfx/frame_view.h"

// Headless: the frame stays in memory. The key is one byte of standard input,
// its end counting as a key.
void headless_open(frame_view frame);
int headless_wait_for_key();
void headless_close();

// The terminal: the picture drawn with character cells. False when the
// terminal cannot be used. input_spent: standard input gives no keys, even
// when it is redirected (display.h, set_display_input_spent).
bool terminal_open(frame_view frame, bool input_spent);
int terminal_wait_for_key();
void terminal_close();

// The window. Two files define these, and each program links one: glymmer,
// linked static, the hand-over to the window program (window_program.cpp),
// and glymmer-window, linked dynamically, the SDL2 window in its own process
// (window.cpp). only_window says the user named the window: the window
// program must then not fall back to another screen either. Open is false
// when no window can be tried here; the wait returns the key, or -1 when the
// window could not be shown after all (the window program did not start),
// and the terminal or headless screen then takes over.
bool window_open(frame_view frame, bool only_window);
int window_wait_for_key();
void window_close();

// True when a display server could be reached at all (DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER set); without one no window is tried.
bool window_display_possible();
