// The one owner of the terminal session. Whoever takes the terminal (the
// terminal screen, or the headless key read for its one key) takes it here,
// and from then until it is given back every setting, screen, signal and byte
// written to it goes through this module:
//
// - raw mode on the key descriptor, its settings kept to put back;
// - for the terminal screen, a descriptor of the terminal of its own, opened
//   anew from standard output so that it can be non-blocking without changing
//   the open file the shell shares; the alternate screen with the cursor
//   hidden; every write, through write_to_terminal alone;
// - the signals: each whose default ends the process puts the terminal back
//   and then ends it by that same signal (a signal ignored when the program
//   started stays ignored); a stop (SIGTSTP, SIGTTIN, SIGTTOU) puts it back
//   and stops; the continue takes it again when the process is in front; a
//   resize is noted. None of the handlers restarts an interrupted call: a
//   write cut by a stop is given up and the picture drawn anew, whole, once
//   the terminal is taken again;
// - the events the wait must act on (a resize, the terminal taken again),
//   kept as bits and announced on a descriptor that poll can watch, so that
//   the wait blocks with no timer at all;
// - a terminal that no longer reads: the way back gives up after a short
//   while instead of blocking the way out;
// - answers to a question still on their way when the terminal is given back
//   are read and dropped for a short bounded time, so that the shell never
//   gets them as typed input.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Puts key_fd, a terminal, in raw mode, keeping its settings to put back, and
// installs the signal handling above. False, with nothing changed, when the
// terminal is taken already or its settings cannot be read or set. For a run
// that only reads one key from it; nothing is written to it.
bool take_terminal(int key_fd);

// Takes the terminal that standard output is, for the terminal screen: a
// descriptor of its own for writes and key reads (terminal_descriptor), raw
// mode, and the resize noted. False, with nothing changed, when standard
// output is no terminal that can be opened and taken.
bool take_terminal_screen();

// The alternate screen with the cursor hidden, on the terminal the screen
// took. Left on every way out, entered again when the terminal is taken
// again after a stop; nothing happens when it is up already.
void enter_alternate_screen();

// The screen's own descriptor of the terminal, non-blocking; -1 when the
// screen is not taken.
int terminal_descriptor();

// True while the terminal is in raw mode for this process: taken and not
// handed back by a stop.
bool terminal_is_ours();

// Bits of terminal_events().
inline constexpr unsigned terminal_resized = 1;     // the window changed its size
inline constexpr unsigned terminal_taken_again = 2; // after a stop, in front again

// The events since the last call, each once; 0 when there were none.
unsigned terminal_events();

// What wait_on_terminal found ready.
struct terminal_wait {
    bool keys = false;    // the terminal has input (only watched while it is ours)
    bool events = false;  // terminal_events() has something
    bool watched = false; // the caller's extra descriptor is ready
    bool timed_out = false;
};
// Waits until one of those watched is ready, a signal comes, or timeout_ms
// has passed (-1: no timeout). watch_keys false leaves the terminal's input
// alone; watch_fd is another descriptor to watch for input, -1 for none. The
// stop signals are held off but for the wait itself, so a stop is seen either
// before it or as an interruption of it, never between the check and the
// wait.
terminal_wait wait_on_terminal(bool watch_keys, bool watch_events, int watch_fd, int timeout_ms);

// How often a stop has handed the terminal back so far: a change tells the
// main path that answers it awaited were dropped on the way back.
int terminal_hand_back_count();

// Reads what the terminal holds, without waiting: the byte count, 0 when
// nothing is there or the terminal is not ours, -1 when it has gone.
ssize_t read_terminal_input(unsigned char* bytes, std::size_t room);

// How a write_to_terminal ended.
enum terminal_write_end {
    terminal_write_done,        // every byte went out
    terminal_write_handed_back, // a stop gave the terminal back; the rest is dropped
    terminal_write_input,       // input came meanwhile (watch_input); the rest is not written
    terminal_write_failed,      // the terminal has gone
};
struct terminal_write_result {
    terminal_write_end end;
    std::size_t written; // bytes that went out
};
// The one write to the terminal screen: in pieces, as the terminal takes
// them, waiting with no timeout for room. It stops when a stop hands the
// terminal back, even one that came and went between two pieces, and with
// watch_input when the terminal or watch_fd has input, so that a key ends the
// run even while the terminal takes nothing; the caller may go on with the
// rest when that input was no key.
terminal_write_result write_to_terminal(const char* bytes, std::size_t count, bool watch_input,
                                        int watch_fd);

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

// Whether answers to a question are still on their way. While they are, a way
// back first reads and drops what comes, until the device attributes reply
// that ends every answer or a short while has passed.
void set_answers_in_flight(bool in_flight);

// Milliseconds of the monotonic clock, for the waits of the terminal's
// readers and writers; safe in a signal handler.
long long terminal_clock_ms();

// Puts the terminal back, the signal actions as they were before it was
// taken, and closes the screen's descriptor. Nothing happens when the
// terminal is not taken.
void release_terminal();
