// The one door to the platform. The drawing state talks to a display only
// through these functions; each backend (window, terminal, headless) is one
// file behind them, and only those files know SDL or termios. An output that
// is no screen, such as a PNG file, is not behind this door: the program
// writes it from the drawn frame itself.
#pragma once

#include <cstdint>

#include "textgfx/frame_view.h"

enum display_backend {
    display_auto,     // a window if one opens, else the terminal, else headless
    display_headless, // the frame stays in memory; the key is a byte of stdin
    display_terminal, // the picture drawn in the terminal
    display_window,   // an SDL2 window
};

// Chooses the backend for the next display_open: display_auto unless the
// user named a screen; tests and benchmarks name one too.
void choose_display(display_backend backend);
// The backend that the last display_open settled on.
display_backend current_display();

// The title a window shows in its title bar; "GLYMMER" until one is set.
// Copied, and cut to the longest title kept (display_title_max bytes).
inline constexpr int display_title_max = 255;
void set_display_title(const char* title);
// The title now set.
const char* display_title();

// Says whether standard input was read to its end for the picture itself
// (the text of --text-file -). Its end then says nothing about a key: the
// terminal waits for one typed on it alone, where otherwise a redirected
// input's byte or end is a key too. Headless, with no keys of its own, still
// takes the end as its key; the window never reads standard input.
void set_display_input_spent(bool spent);
// What set_display_input_spent said last; false until it is called.
bool display_input_spent();
// Says whether the run has failed already, its messages out (a text with
// characters that have no glyph): where the window program ends the run
// (display_wait_for_key), it then ends with status 1 after the key, as the
// run would.
void set_display_run_failed(bool failed);
bool display_run_failed();

// The calls come in this order: choose_display (optional), display_open,
// then, when it returned true, display_wait_for_key and display_close.
//
// Opens the display for a frame of palette indices of any size (the 320x200
// sheet, a chart, a text proof), whose pixels the caller owns and keeps alive until
// display_close. Each screen shows the whole frame with the game's pixel
// shape (frame_view.h): exactly where it has the room, scaled down otherwise.
// With display_auto it always succeeds, ending headless at worst. A screen
// named by choose_display (window, terminal, headless) is that screen or
// none: false when it cannot start here (no display to reach or no window
// program for a window; standard output no terminal that takes escape
// sequences, or one that cannot be taken, for the terminal), with nothing
// opened and nothing printed, so the caller can tell the user. A frame has
// at least one pixel each way.
bool display_open(frame_view frame);
// Shows the frame as it is now and waits for one key; returns its code. A
// window named by choose_display that could not be shown after all (the
// window program did not start) gives -1; with display_auto the terminal or
// headless takes over then instead. A window program that starts replaces
// the process and ends the run itself: with a named window one that cannot
// open prints why and ends with status 1.
int display_wait_for_key();
// Closes the display and leaves the terminal or window as it was before.
void display_close();

// 8x8 shapes of the codes 0 to 127, 8 bytes a code, top row first, bit 7 the
// leftmost pixel.
extern const std::uint8_t rom_font_8x8[128 * 8];
