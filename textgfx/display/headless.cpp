// The headless backend: the frame stays in memory where the tests and the
// end-to-end runs read it, and the key is one byte of standard input, so a run
// fed from /dev/null or a pipe goes straight through.
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "textgfx/display/backends.h"

namespace {

// One byte of standard input; its end or a read error counts as a key with
// code 0, so that the run never hangs on a closed input.
int read_key_byte() {
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : 0;
}

} // namespace

void headless_open(const std::uint8_t*) {}

int headless_wait_for_key() {
    termios saved;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return read_key_byte();
    }
    // A keyboard read takes one key as it is typed, without echo and without
    // waiting for Enter; Ctrl-C is a key like any other (code 3), not a signal.
    termios raw = saved;
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int key = read_key_byte();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return key;
}

void headless_close() {}
