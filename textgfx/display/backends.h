// The backends behind the display door. Each lives in a file of its own; only
// display.cpp chooses between them.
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

// An SDL2 window. False when no real video driver starts.
bool window_open(const std::uint8_t* frame);
int window_wait_for_key();
void window_close();
