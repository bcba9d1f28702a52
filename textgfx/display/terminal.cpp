// The terminal backend: the frame drawn as braille cells on the alternate
// screen of the terminal that standard output is, with the terminal in raw
// mode so that one key press ends the wait as the DOS direct console read did
// (no echo, Ctrl-C read as code 3).
//
// The terminal comes back exactly as it was on every way out; the raw mode,
// the alternate screen and the way back on every signal are the business of
// terminal_restore.cpp. This file draws, redraws on a resize or after a stop,
// and waits for the key.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textgfx/display/backends.h"
#include "textgfx/display/braille_picture.h"
#include "textgfx/display/terminal_restore.h"

namespace {

// White on black, as the sheet looks on a VGA screen, then the screen cleared
// in that colour.
constexpr char clear_sequence[] = "\x1b[0;97;40m\x1b[2J";
// How long the close waits for the rest of a key that sends several bytes.
constexpr int key_rest_wait_ms = 25;

bool terminal_active = false;
int key_fd = -1;           // raw mode and key reads
bool key_fd_owned = false; // opened here, so closed here

const std::uint8_t* shown_frame = nullptr;
int resize_pipe[2] = {-1, -1};
struct sigaction saved_resize_action;

void write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A terminal left non-blocking by another program gets time to
            // take the rest; one that has gone away cannot be drawn on.
            pollfd room{fd, POLLOUT, 0};
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && poll(&room, 1, 1000) > 0) {
                continue;
            }
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void note_resize(int) {
    int saved_errno = errno;
    char byte = 0;
    ssize_t ignored = write(resize_pipe[1], &byte, 1);
    (void)ignored; // a full pipe already holds a pending redraw
    errno = saved_errno;
}

void install_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = note_resize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &saved_resize_action);
}

void remove_handlers() {
    sigaction(SIGWINCH, &saved_resize_action, nullptr);
}

// Keys come from standard input when it is a terminal. When it is redirected
// they come from the terminal that shows the picture, opened anew for reading,
// while a byte or the end of standard input also ends the wait.
bool open_key_terminal() {
    if (isatty(STDIN_FILENO)) {
        key_fd = STDIN_FILENO;
        key_fd_owned = false;
        return true;
    }
    const char* name = ttyname(STDOUT_FILENO);
    if (name == nullptr) {
        return false;
    }
    key_fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    key_fd_owned = key_fd >= 0;
    return key_fd >= 0;
}

void close_key_terminal() {
    if (key_fd_owned) {
        close(key_fd);
    }
    key_fd = -1;
    key_fd_owned = false;
}

bool open_resize_pipe() {
    if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        resize_pipe[0] = resize_pipe[1] = -1;
        return false;
    }
    return true;
}

void close_resize_pipe() {
    for (int& fd : resize_pipe) {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
}

void query_size(int& columns, int& rows) {
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        // A terminal that does not know its size is taken as the classic one.
        columns = 80;
        rows = 24;
        return;
    }
    columns = size.ws_col;
    rows = size.ws_row;
}

void draw_picture() {
    int columns = 0;
    int rows = 0;
    query_size(columns, rows);
    std::string text = clear_sequence;
    append_picture_text(text, shown_frame, lay_out_picture(columns, rows));
    write_all(STDOUT_FILENO, text.data(), text.size());
}

void drain_resize_pipe() {
    char bytes[64];
    while (read(resize_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// One byte from fd: the byte, or -1 at its end or on an error that ends it.
// Returns -2 when nothing was there after all.
int read_one_byte(int fd) {
    unsigned char byte = 0;
    ssize_t got = read(fd, &byte, 1);
    if (got == 1) {
        return byte;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return -2;
    }
    return -1;
}

// Reads and drops whatever is already pending, waiting briefly for bytes of
// the same key still on their way.
void discard_key_rest() {
    pollfd pending{key_fd, POLLIN, 0};
    for (int reads = 0; reads < 256; ++reads) {
        if (poll(&pending, 1, key_rest_wait_ms) <= 0 || !(pending.revents & POLLIN)) {
            break;
        }
        char bytes[64];
        if (read(key_fd, bytes, sizeof bytes) <= 0) {
            break;
        }
    }
    tcflush(key_fd, TCIFLUSH);
}

} // namespace

bool terminal_open(const std::uint8_t* frame) {
    if (terminal_active || !isatty(STDOUT_FILENO)) {
        return false;
    }
    if (!open_key_terminal()) {
        return false;
    }
    if (!open_resize_pipe()) {
        close_key_terminal();
        return false;
    }
    // Text printed before, still in stdio's buffer, belongs to the main screen.
    std::fflush(stdout);
    if (!take_terminal(key_fd)) {
        close_resize_pipe();
        close_key_terminal();
        return false;
    }
    install_handlers();
    set_redraw_fd(resize_pipe[1]);
    terminal_active = true;
    shown_frame = frame;
    enter_alternate_screen();
    write_all(STDOUT_FILENO, clear_sequence, sizeof clear_sequence - 1);
    return true;
}

int terminal_wait_for_key() {
    draw_picture();
    bool watch_stdin = key_fd != STDIN_FILENO;
    for (;;) {
        pollfd watched[3] = {
            {key_fd, POLLIN, 0},
            {resize_pipe[0], POLLIN, 0},
            {STDIN_FILENO, POLLIN, 0},
        };
        if (poll(watched, watch_stdin ? 3 : 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        if (watched[1].revents & POLLIN) {
            drain_resize_pipe();
            draw_picture();
        }
        if (watched[0].revents) {
            int key = read_one_byte(key_fd);
            if (key != -2) {
                // A terminal that hung up ends the wait like a key.
                return key < 0 ? 0 : key;
            }
        }
        if (watch_stdin && watched[2].revents) {
            int key = read_one_byte(STDIN_FILENO);
            if (key != -2) {
                // The end of redirected input counts as a key too.
                return key < 0 ? 0 : key;
            }
        }
    }
}

void terminal_close() {
    if (!terminal_active) {
        return;
    }
    discard_key_rest();
    release_terminal();
    remove_handlers();
    terminal_active = false;
    close_resize_pipe();
    close_key_terminal();
    shown_frame = nullptr;
}
