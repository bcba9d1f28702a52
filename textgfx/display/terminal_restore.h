// Putting the terminal back on every way out. The terminal backend and the
// headless key read both take a terminal into raw mode; from then until they
// give it back, nothing may leave it raw, on the alternate screen or with the
// cursor hidden:
//
// - the normal close, and exit() called on the way;
// - every signal whose default action ends the process (the terminal is put
//   back, then the process ends by that same signal with its default action,
//   so the parent sees what happened); a signal ignored when the program
//   started stays ignored;
// - a stop (SIGTSTP, SIGTTIN, SIGTTOU): the terminal is put back and the
//   process stops; when it continues in the foreground the terminal is taken
//   again and the backend is told to draw anew;
// - a terminal that no longer reads: putting it back gives up after a short
//   while instead of blocking the way out.
#pragma once

#include <cstddef>

// Puts key_fd, a terminal, in raw mode, keeping its settings to put back, and
// installs the signal handling above. False, with nothing changed, when the
// settings cannot be read or set.
bool take_terminal(int key_fd);

// The alternate screen with the cursor hidden on standard output, which must
// be the terminal taken. Left on every way out, entered again after a stop.
void enter_alternate_screen();

// After a stop, once the terminal is taken again, one byte is written to fd so
// that the wait draws the picture anew. -1 for none.
void set_redraw_fd(int fd);

// Bytes that remove a picture the terminal keeps apart from its text cells
// (a kitty graphics image, say), written on every way out while the alternate
// screen is up: release_terminal, exit(), an ending signal, a stop. They go
// out after a CAN and an ST that end any sequence or string a signal cut in
// half, and before the main screen comes back; like the rest of the way back
// they are written without blocking and given up on after a short while.
// The bytes are copied, so the caller's buffer need not outlive the call;
// calling it again replaces them, a count of 0 clears them, and so does
// release_terminal. Up to terminal_image_removal_limit bytes; a longer
// removal would be cut in the middle of a sequence and is not kept at all
// (false). Safe to call at any time, signals are held off meanwhile.
constexpr std::size_t terminal_image_removal_limit = 256;
bool set_terminal_image_removal(const char* bytes, std::size_t count);

// Puts the terminal back and the signal actions as they were before
// take_terminal. Nothing happens when the terminal is not taken.
void release_terminal();
