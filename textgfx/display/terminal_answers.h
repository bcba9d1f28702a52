// The terminal's answers as they come: the round trip of the query, and the
// key reader that skips answers arriving late. Both read the terminal into
// one answer stream (answer_stream.h), so an answer cut anywhere (a slow line,
// a burst larger than any buffer, a stop in the middle) is joined to its
// rest, and a key typed in between is kept: the first key typed while the
// answers were awaited is the key the wait returns at once.
#pragma once

#include "textgfx/display/terminal_query.h"

// All the answers to the query come within this after it, on any terminal
// near enough to draw a picture on; a terminal that answers nothing costs no
// more than this at the start.
inline constexpr int answer_deadline_ms = 150;

// What the round trip learned, and the events of the terminal session it
// took on the way (a stop in the middle asks again once the terminal is
// taken back), for the wait to act on.
struct answer_round_trip {
    terminal_answers answers;
    unsigned events = 0;
};

// Sends the query (see terminal_query.h) and reads the answers until the
// device attributes reply or the deadline; an answer cut off then waits for
// its rest in the key reader. Forgets what earlier round trips left, but for
// a key not yet taken.
answer_round_trip ask_terminal(bool with_pixel_size);

// The first key read and not yet taken, or -1; taking it forgets it.
int take_typed_key();

// Reads what the terminal holds and returns the first key in it: -1 when it
// held only answers or their starts, -2 when the terminal has gone.
int read_key_skipping_answers();

// How long a wait may last before the start of an answer or key read last
// must be looked at again (give_up_on_cut_answer); -1 when none waits.
int cut_answer_wait_ms();
// When that time has passed: the start was a key after all. Returns it, or
// -1 when nothing waits.
int give_up_on_cut_answer();

// At the close: reads and drops the rest of the key that ended the wait, and
// answers still on their way (up to their device attributes reply, for a
// bounded time), so that none of it reaches the shell.
void discard_key_rest();
