// The terminal backend: the frame drawn on the alternate screen of the
// terminal that standard output is, with the terminal in raw mode so that one
// key press ends the wait as the DOS direct console read did (no echo, Ctrl-C
// read as code 3). The picture is real pixels where the terminal answers that
// it takes kitty graphics or sixel images, and braille cells elsewhere;
// GLYMMER_GRAPHICS=kitty|sixel|braille overrides the answers. A terminal
// whose TERM is unset, empty or "dumb" is not drawn on at all: not one escape
// sequence goes to it, and the run is headless.
//
// The terminal comes back exactly as it was on every way out; the raw mode,
// the alternate screen, the way back on every signal and the removal of the
// image on it are the business of terminal_restore.cpp. This file asks the
// terminal what it shows, draws, redraws on a resize or after a stop, and
// waits for the key.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textgfx/display/backends.h"
#include "textgfx/display/braille_picture.h"
#include "textgfx/display/escape_text.h"
#include "textgfx/display/kitty_picture.h"
#include "textgfx/display/pixel_layout.h"
#include "textgfx/display/sixel_picture.h"
#include "textgfx/display/terminal_query.h"
#include "textgfx/display/terminal_restore.h"
#include "textgfx/screen.h"

namespace {

// White on black, as the sheet looks on a VGA screen, then the screen cleared
// in that colour.
constexpr char clear_sequence[] = "\x1b[0;97;40m\x1b[2J";
// How long the close waits for the rest of a key that sends several bytes.
constexpr int key_rest_wait_ms = 25;
// All the terminal's answers to the query must come within this; a terminal
// that answers nothing costs no more than this at the start.
constexpr int answer_deadline_ms = 150;
// Room for every answer to the query, with some stray bytes besides.
constexpr std::size_t answer_buffer_bytes = 1024;
// How long the key reader waits for the rest of what may be a late answer.
constexpr int answer_rest_wait_ms = 25;

enum picture_kind { picture_braille, picture_kitty, picture_sixel };

bool terminal_active = false;
int key_fd = -1;           // raw mode and key reads
bool key_fd_owned = false; // opened here, so closed here

const std::uint8_t* shown_frame = nullptr;
int resize_pipe[2] = {-1, -1};
struct sigaction saved_resize_action;

picture_kind shown_kind = picture_braille;
// The cell size the terminal reported when the window size ioctl gives no
// pixels; the cells keep their size when the window changes.
int answered_cell_width = 0;
int answered_cell_height = 0;
int sixel_max_width = 0;
int sixel_max_height = 0;
// The query went unanswered within its deadline, so its answers may still come.
bool answers_pending = false;
// The start of an answer that the deadline cut off. The key reader joins it to
// the bytes that come next, if they come soon enough to be its rest, so that
// the rest is not taken for keys.
std::string carried_answer;
timespec carried_until;
// A key pressed before the query went out: no answer, and it ends the wait.
int key_typed_ahead = -1;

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

struct window_size {
    int columns;
    int rows;
    int pixel_width; // 0 when the terminal does not say
    int pixel_height;
};

window_size query_size() {
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        // A terminal that does not know its size is taken as the classic one.
        return {80, 24, 0, 0};
    }
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

// Only whole cells hold the picture: a terminal may count its border in the
// pixel size it reports, and the division leaves that out.
pixel_terminal pixel_terminal_of(const window_size& size) {
    pixel_terminal terminal{size.columns,         size.rows, answered_cell_width,
                            answered_cell_height, 0,         0};
    if (size.pixel_width > 0 && size.pixel_height > 0) {
        terminal.cell_width = size.pixel_width / size.columns;
        terminal.cell_height = size.pixel_height / size.rows;
    }
    if (shown_kind == picture_sixel) {
        terminal.max_width = sixel_max_width;
        terminal.max_height = sixel_max_height;
    }
    return terminal;
}

// One line, centred and cut to the terminal's width, telling what size shows
// the picture exactly.
void append_size_hint(std::string& out, int row, const window_size& size, int needed_columns,
                      int needed_rows) {
    std::string hint = "Exact picture from ";
    append_number(hint, needed_columns);
    hint += 'x';
    append_number(hint, needed_rows);
    hint += " cells; this terminal has ";
    append_number(hint, size.columns);
    hint += 'x';
    append_number(hint, size.rows);
    hint += '.';
    auto width = static_cast<std::size_t>(size.columns);
    if (hint.size() > width) {
        hint.resize(width);
    }
    int column = static_cast<int>((width - hint.size()) / 2);
    append_cursor_move(out, row, column);
    out += hint;
}

// The braille picture; below its exact size the bottom line is kept for the
// hint.
void append_braille_screen(std::string& out, const window_size& size) {
    picture_layout layout = lay_out_picture(size.columns, size.rows);
    bool exact = layout.dots_across == screen_width && layout.dots_down == screen_height;
    if (exact || size.rows < 2) {
        append_picture_text(out, shown_frame, layout);
        return;
    }
    layout = lay_out_picture(size.columns, size.rows - 1);
    append_picture_text(out, shown_frame, layout);
    append_size_hint(out, layout.top + layout.rows, size, picture_exact_columns,
                     picture_exact_rows);
}

// The whole screen in one write: the earlier image taken away, the screen
// cleared, the picture, the hint.
void draw_picture() {
    window_size size = query_size();
    std::string text;
    if (shown_kind == picture_kitty) {
        append_kitty_removal(text);
    }
    text += clear_sequence;
    pixel_layout layout{};
    if (shown_kind != picture_braille) {
        layout = lay_out_pixels(pixel_terminal_of(size));
    }
    if (layout.width > 0 && shown_kind == picture_kitty) {
        append_kitty_picture(text, shown_frame, layout);
    } else if (layout.width > 0) {
        append_sixel_picture(text, shown_frame, layout);
    } else {
        append_braille_screen(text, size);
    }
    if (layout.width > 0 && layout.hint_row >= 0) {
        append_size_hint(text, layout.hint_row, size, layout.needed_columns, layout.needed_rows);
    }
    write_all(STDOUT_FILENO, text.data(), text.size());
}

int milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                            (now.tv_nsec - start.tv_nsec) / 1000000);
}

// Keeps the cut-off start of an answer for the key reader, for as long again
// as the query's deadline.
void carry_answer(const std::uint8_t* bytes, std::size_t count) {
    carried_answer.assign(reinterpret_cast<const char*>(bytes), count);
    clock_gettime(CLOCK_MONOTONIC, &carried_until);
    carried_until.tv_nsec += answer_deadline_ms * 1000000L;
    carried_until.tv_sec += carried_until.tv_nsec / 1000000000L;
    carried_until.tv_nsec %= 1000000000L;
}

bool carried_answer_in_time() {
    return !carried_answer.empty() && milliseconds_since(carried_until) <= 0;
}

// Sends the query and reads the answers until the device attributes reply or
// the deadline. Raw mode is already on, so nothing of it is echoed; what
// comes after the deadline the key reader drops.
terminal_answers ask_terminal(bool with_pixel_size) {
    // What the terminal holds before the query goes out was typed, not
    // answered; its first byte is the key.
    pollfd typed{key_fd, POLLIN, 0};
    std::uint8_t ahead = 0;
    if (poll(&typed, 1, 0) > 0 && (typed.revents & POLLIN) && read(key_fd, &ahead, 1) == 1) {
        key_typed_ahead = ahead;
    }
    std::string query = make_terminal_query(with_pixel_size);
    write_all(STDOUT_FILENO, query.data(), query.size());
    std::uint8_t bytes[answer_buffer_bytes];
    std::size_t count = 0;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    terminal_answers answers;
    while (count < sizeof bytes) {
        int left_ms = answer_deadline_ms - milliseconds_since(start);
        if (left_ms <= 0) {
            break;
        }
        pollfd ready{key_fd, POLLIN, 0};
        int polled = poll(&ready, 1, left_ms);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        ssize_t got = read(key_fd, bytes + count, sizeof bytes - count);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
        answers = read_terminal_answers(bytes, count);
        if (answers.attributes_seen) {
            break;
        }
    }
    if (!answers.attributes_seen && answers.unfinished_bytes > 0) {
        carry_answer(bytes + count - answers.unfinished_bytes, answers.unfinished_bytes);
    }
    return answers;
}

// GLYMMER_GRAPHICS names the picture for a terminal that answers wrongly;
// any other value leaves the choice to the answers.
bool read_forced_picture(picture_kind& kind) {
    const char* forced = std::getenv("GLYMMER_GRAPHICS");
    if (forced == nullptr) {
        return false;
    }
    const struct {
        const char* name;
        picture_kind kind;
    } names[] = {{"kitty", picture_kitty}, {"sixel", picture_sixel}, {"braille", picture_braille}};
    for (const auto& name : names) {
        if (std::strcmp(forced, name.name) == 0) {
            kind = name.kind;
            return true;
        }
    }
    return false;
}

// Kitty first, then sixel, then braille; pixels only where their size is
// known.
void choose_picture() {
    picture_kind forced = picture_braille;
    bool is_forced = read_forced_picture(forced);
    shown_kind = picture_braille;
    answered_cell_width = answered_cell_height = 0;
    sixel_max_width = sixel_max_height = 0;
    answers_pending = false;
    carried_answer.clear();
    key_typed_ahead = -1;
    if (is_forced && forced == picture_braille) {
        return;
    }
    window_size size = query_size();
    bool ioctl_pixels = size.pixel_width > 0 && size.pixel_height > 0;
    if (is_forced && ioctl_pixels) {
        // Nothing left to ask: the picture is named and its size known.
        shown_kind = forced;
        return;
    }
    terminal_answers answers = ask_terminal(!ioctl_pixels);
    answers_pending = !answers.attributes_seen;
    answered_cell_width = answers.cell_pixel_width;
    answered_cell_height = answers.cell_pixel_height;
    if (answered_cell_width == 0 && answers.area_pixel_width > 0 && answers.area_pixel_height > 0) {
        answered_cell_width = answers.area_pixel_width / size.columns;
        answered_cell_height = answers.area_pixel_height / size.rows;
    }
    sixel_max_width = answers.sixel_max_width;
    sixel_max_height = answers.sixel_max_height;
    bool pixels_known = ioctl_pixels || (answered_cell_width > 0 && answered_cell_height > 0);
    if (!pixels_known) {
        return;
    }
    if (is_forced) {
        shown_kind = forced;
    } else if (answers.attributes_seen && answers.kitty) {
        shown_kind = picture_kitty;
    } else if (answers.attributes_seen && answers.sixel) {
        shown_kind = picture_sixel;
    }
}

// What takes the picture away on every way out. Braille is text on the
// alternate screen and goes with it.
void set_removal_for_picture() {
    std::string removal;
    if (shown_kind == picture_kitty) {
        append_kitty_removal(removal);
    } else if (shown_kind == picture_sixel) {
        // The sixels belong to the cells they cover; clearing the screen
        // clears them too.
        removal += "\x1b[2J";
    }
    set_terminal_image_removal(removal.data(), removal.size());
}

void drain_resize_pipe() {
    char bytes[64];
    while (read(resize_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The next key from the terminal: the first byte that is no answer of the
// terminal, -1 at its end or on an error that ends it, -2 when it held only
// answers. An answer that comes after the query's deadline must not end the
// wait as an Escape key, so what starts like one gets a moment to complete.
int read_key_skipping_answers() {
    std::uint8_t bytes[answer_buffer_bytes];
    std::size_t carried = 0;
    if (carried_answer_in_time()) {
        carried = carried_answer.size();
        std::memcpy(bytes, carried_answer.data(), carried);
    }
    carried_answer.clear();
    ssize_t got = read(key_fd, bytes + carried, sizeof bytes - carried);
    if (got <= 0) {
        if (carried > 0) {
            carried_answer.assign(reinterpret_cast<const char*>(bytes), carried);
        }
        return got < 0 && (errno == EINTR || errno == EAGAIN) ? -2 : -1;
    }
    std::size_t count = carried + static_cast<std::size_t>(got);
    std::size_t at = 0;
    if (carried > 0) {
        answer_match match = match_terminal_answer(bytes, count);
        if (match.shape == answer_partial) {
            carried_answer.assign(reinterpret_cast<const char*>(bytes), count);
            return -2;
        }
        if (match.shape == answer_complete &&
            read_terminal_answers(bytes, match.length).attributes_seen) {
            answers_pending = false;
        }
        // What does not complete the answer starts after it: the start was
        // the terminal's, and what follows may be a key.
        at = match.shape == answer_complete ? match.length : carried;
    }
    while (at < count) {
        if (bytes[at] != 0x1b) {
            return bytes[at];
        }
        answer_match match = match_terminal_answer(bytes + at, count - at);
        if (match.shape == answer_complete) {
            if (read_terminal_answers(bytes + at, match.length).attributes_seen) {
                answers_pending = false;
            }
            at += match.length;
            continue;
        }
        pollfd more{key_fd, POLLIN, 0};
        if (match.shape == answer_partial && count < sizeof bytes &&
            poll(&more, 1, answer_rest_wait_ms) > 0) {
            ssize_t extra = read(key_fd, bytes + count, sizeof bytes - count);
            if (extra > 0) {
                count += static_cast<std::size_t>(extra);
                continue;
            }
        }
        return 0x1b;
    }
    return -2;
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
    // Answers still on their way would land on the shell's line.
    int wait_ms = answers_pending ? answer_deadline_ms : key_rest_wait_ms;
    for (int reads = 0; reads < 256; ++reads) {
        if (poll(&pending, 1, wait_ms) <= 0 || !(pending.revents & POLLIN)) {
            break;
        }
        char bytes[64];
        if (read(key_fd, bytes, sizeof bytes) <= 0) {
            break;
        }
    }
    tcflush(key_fd, TCIFLUSH);
}

// A terminal that calls itself dumb, or does not say what it is, gets no
// escape sequence at all.
bool terminal_takes_escapes() {
    const char* name = std::getenv("TERM");
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}

} // namespace

bool terminal_open(const std::uint8_t* frame) {
    if (terminal_active || !isatty(STDOUT_FILENO) || !terminal_takes_escapes()) {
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
    // Raw mode is on, so the answers are not echoed.
    choose_picture();
    set_removal_for_picture();
    return true;
}

int terminal_wait_for_key() {
    draw_picture();
    if (key_typed_ahead >= 0) {
        int key = key_typed_ahead;
        key_typed_ahead = -1;
        return key;
    }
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
            int key = read_key_skipping_answers();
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
    carried_answer.clear();
    remove_handlers();
    terminal_active = false;
    close_resize_pipe();
    close_key_terminal();
    shown_frame = nullptr;
}
