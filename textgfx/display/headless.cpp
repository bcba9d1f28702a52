// The headless backend: the frame stays in memory where the tests and the
// end-to-end runs read it, and the key is one byte of standard input, so a run
// fed from /dev/null or a pipe goes straight through.
#include <unistd.h>

#include "common/file_io.h"
#include "textgfx/display/backends.h"
#include "textgfx/display/terminal_session.h"

namespace {

// One byte of standard input; its end or a read error counts as a key with
// code 0, so that the run never hangs on a closed input.
int read_key_byte() {
    unsigned char byte = 0;
    return read_all(STDIN_FILENO, &byte, 1) == 1 ? byte : 0;
}

} // namespace

void headless_open(frame_view) {}

int headless_wait_for_key() {
    // A keyboard read takes one key as it is typed, without echo and without
    // waiting for Enter; Ctrl-C is a key like any other (code 3), not a signal.
    // The terminal is put back on every way out, signals included.
    bool taken = isatty(STDIN_FILENO) && take_terminal(STDIN_FILENO);
    int key = read_key_byte();
    if (taken) {
        release_terminal();
    }
    return key;
}

void headless_close() {}
