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

// An SDL2 window. False when no real video driver starts.
bool window_open(const std::uint8_t* frame);
int window_wait_for_key();
void window_close();

// A PNG file at path: the frame is written when the wait for a key begins,
// and the wait ends at once. The failure is empty when the file was written.
void png_open(const std::uint8_t* frame, const char* path);
int png_wait_for_key();
void png_close();
const char* png_failure();
