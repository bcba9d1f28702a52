// The one door to the platform. The drawing state talks to a display only
// through these functions; each backend (window, terminal, headless, PNG file)
// is one file behind them, and only those files know SDL or termios.
#pragma once

#include <cstdint>

enum display_backend {
    display_auto,     // a window if one opens, else the terminal, else headless
    display_headless, // the frame stays in memory; the key is a byte of stdin
    display_terminal, // the picture drawn in the terminal
    display_window,   // an SDL2 window
    display_png,      // the frame written to a PNG file; no key is waited for
};

// Chooses the backend for the next display_open. The program leaves it at
// display_auto; tests and benchmarks name one.
void choose_display(display_backend backend);
// The backend that the last display_open settled on.
display_backend current_display();

// Where display_png writes its picture. The path is kept, not copied, so it
// must outlive the display.
void choose_png_file(const char* path);
// Why the last display could not do its job (a PNG that could not be
// written), for the user, without a trailing newline; empty when it did.
const char* display_failure();

// Opens the display for a frame of 320x200 palette indices that the caller
// owns and keeps alive until display_close.
void display_open(const std::uint8_t* frame);
// Shows the frame as it is now and waits for one key; returns its code.
int display_wait_for_key();
// Closes the display and leaves the terminal or window as it was before.
void display_close();

// 8x8 shapes of the codes 0 to 127, 8 bytes a code, top row first, bit 7 the
// leftmost pixel.
extern const std::uint8_t rom_font_8x8[128 * 8];
