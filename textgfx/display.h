// The one door to the platform. The drawing state talks to a display only
// through these functions; each backend (window, terminal, headless) is one
// file behind them, and only those files know SDL or termios. An output that
// is no screen, such as a PNG file, is not behind this door: the program
// writes it from the drawn frame itself.
#pragma once

#include <cstdint>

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

// How the window backend shows a window. Until one of these is called there
// is no window and display_auto goes on to the terminal or headless. The SDL
// window in this process needs the program to be linked dynamically (SDL is
// opened with dlopen); a static program hands its frame to the window
// program instead, found beside the running program or in
// ../libexec/glymmer/ from its folder. The program's folder comes from
// /proc/self/exe, else from program (argv[0], looked up in PATH when it has
// no slash), else the folder it was installed to.
void use_sdl_window();
void use_window_program(const char* program);
// For a run that will show its sheet in a window if one opens (only_window:
// the user named the window), called before the font is read, with the
// window's title set: starts the window program at once where it was chosen
// and a display can be reached, so that SDL loads while the font is
// converted. The process forks; the parent becomes the window program, which
// opens no window before the frame comes, and this returns in the child,
// which goes on with the run and whose display_wait_for_key hands the frame
// over; a signal that ends a run, sent to the window program meanwhile, goes
// on to the child, which ends by it. Returns in the process as it was where
// the window program cannot start so.
void start_window_program_early(bool only_window);
// The SDL window's start-up, ahead of the frame, for use_sdl_window's window:
// loads SDL, then, unless keep_going says the frame will not come, starts its
// video, which connects to the display server but shows nothing. Each step
// is done once; the window's opening takes what is left, and says whether it
// worked. False when keep_going stopped it. abandon_sdl_window ends a video
// that no window will follow.
bool prepare_sdl_window(bool (*keep_going)());
void abandon_sdl_window();

// The title a window shows in its title bar; "GLYMMER" until one is set.
// Copied, and cut to the longest title kept (display_title_max bytes).
inline constexpr int display_title_max = 255;
void set_display_title(const char* title);
// The title now set.
const char* display_title();

// The calls come in this order: choose_display (optional), display_open,
// then, when it returned true, display_wait_for_key and display_close.
//
// Opens the display for a frame of 320x200 palette indices that the caller
// owns and keeps alive until display_close. With display_auto it always
// succeeds, ending headless at worst. A screen named by choose_display
// (window, terminal, headless) is that screen or none: false when it cannot
// start here (no display to reach or no SDL2 for a window; standard output
// no terminal that takes escape sequences, or one that cannot be taken, for
// the terminal), with nothing opened and nothing printed, so the caller can
// tell the user.
bool display_open(const std::uint8_t* frame);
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
