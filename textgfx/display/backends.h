// The backends behind the display door. Each lives in a file of its own; only
// choose.cpp chooses between them.
#pragma once

#include <cstdint>

// Headless: the frame stays in memory. The key is one byte of standard input,
// its end counting as a key.
void headless_open(const std::uint8_t* frame);
int headless_wait_for_key();
void headless_close();

// The terminal: the picture drawn with character cells. False when the
// terminal cannot be used.
bool terminal_open(const std::uint8_t* frame);
int terminal_wait_for_key();
void terminal_close();

// An SDL2 window in this process. False when no real video driver starts.
// It takes whatever prepare_sdl_window left to do.
bool window_open(const std::uint8_t* frame);
int window_wait_for_key();
void window_close();

// The window that the program chose to show (use_sdl_window or
// use_window_program, each beside the functions it names); none until it
// chooses, and then display_auto goes on to the terminal or headless. Kept
// as pointers so that a static program does not link the SDL window at all.
// only_window says the user named the window: the window program must then
// not fall back to another screen either.
extern bool (*window_open_call)(const std::uint8_t* frame, bool only_window);
// The wait returns the key, or -1 when the window could not be shown after
// all (the window program did not start); the terminal or headless screen
// then takes over.
extern int (*window_wait_for_key_call)();
extern void (*window_close_call)();

// True when a display server could be reached at all (DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER set); without one no window is tried.
bool window_display_possible();

// The hand-over to the window program: the frame, once drawn, goes to a
// separately linked program that replaces this one by exec and shows it. It
// is how a static program, which cannot load SDL, shows a window. Open is
// false when there is no display to reach or no window program to run.
bool window_program_open(const std::uint8_t* frame, bool only_window);
int window_program_wait_for_key();
void window_program_close();
