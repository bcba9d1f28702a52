// Putting the terminal back: the settings saved when it was taken, the state
// the signal handlers read, and the handlers themselves. Everything the
// handlers reach is async-signal-safe: plain system calls, no allocation, no
// stdio, no locks.
#include "textgfx/display/terminal_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The alternate screen with the cursor saved, and the cursor hidden.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l";
// A signal may cut the picture in the middle of a sequence: CAN cancels an
// escape or control sequence, and ST ends a cut string (a sixel picture, a
// kitty graphics command), so that what follows is read as meant. Outside
// such a sequence both do nothing.
constexpr char cut_sequence_end[] = "\x18\x1b\\";
// Plain attributes, the cursor shown, the main screen back with its cursor.
constexpr char leave_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// How long a write of the way back waits for a terminal that takes nothing,
// first with what it still holds of the picture, then after dropping that.
constexpr int restore_write_wait_ms = 300;
constexpr int restore_write_retry_ms = 100;

// Signals whose default action ends the process, besides the real-time ones.
constexpr int fixed_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Signals whose default action stops the process, for job control.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Read by the signal handlers, so only plain values, each written with the
// handlers held off.
volatile sig_atomic_t terminal_taken = 0; // between take_terminal and release_terminal
volatile sig_atomic_t terminal_raw = 0;   // raw mode on now, and the screen if wanted
volatile sig_atomic_t screen_wanted = 0;  // the backend has entered the alternate screen
int key_fd = -1;
int redraw_fd = -1;
termios saved_termios;
termios raw_termios;
char image_removal[terminal_image_removal_limit];
std::size_t image_removal_bytes = 0;

// The actions replaced, by signal number, to be put back on release.
struct sigaction saved_actions[NSIG];
bool action_replaced[NSIG];
bool exit_hook_registered = false;

sigset_t hold_signals(sigset_t all) {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &all, &before);
    return before;
}

sigset_t hold_all_signals() {
    sigset_t all;
    sigfillset(&all);
    return hold_signals(all);
}

void release_signals(const sigset_t& before) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                            (now.tv_nsec - start.tv_nsec) / 1000000);
}

// True when all of bytes went out before the wait ran out. fd is
// non-blocking here.
bool write_within(int fd, const char* bytes, std::size_t count, int wait_ms) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        int left_ms = wait_ms - milliseconds_since(start);
        if (left_ms <= 0) {
            return false;
        }
        pollfd room{fd, POLLOUT, 0};
        if (poll(&room, 1, left_ms) < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A stalled terminal (an SSH session whose network went away) takes nothing,
// and a blocking write would keep the process from ever ending. So the
// handlers write without blocking and give the terminal a short while. On the
// way back, if it still has no room, what it holds of the picture is dropped,
// since nobody will see it now, and the way back is written once more.
void write_without_blocking(const char* bytes, std::size_t count, bool way_back) {
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    bool made_non_blocking = flags >= 0 && !(flags & O_NONBLOCK) &&
                             fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
    if (!write_within(STDOUT_FILENO, bytes, count, restore_write_wait_ms) && way_back) {
        tcflush(STDOUT_FILENO, TCOFLUSH);
        write_within(STDOUT_FILENO, bytes, count, restore_write_retry_ms);
    }
    // The open file is shared with the shell, which expects it blocking.
    if (made_non_blocking) {
        fcntl(STDOUT_FILENO, F_SETFL, flags);
    }
}

// The first entry is no hurry: text printed before it must reach the terminal
// first, however slowly, and a signal still ends the wait.
void write_blocking(const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0) {
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            if (errno == EINTR ||
                ((errno == EAGAIN || errno == EWOULDBLOCK) && poll(&room, 1, 1000) > 0)) {
                continue;
            }
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// TCSANOW, not TCSAFLUSH: waiting for the output to drain would block on a
// terminal that no longer reads, and raw mode leaves output processing alone,
// so nothing still on its way depends on the settings.
void put_terminal_back() {
    if (!terminal_raw) {
        return;
    }
    terminal_raw = 0;
    if (screen_wanted) {
        // In one piece, so that the second try after dropping what the
        // terminal still holds sends the removal with the rest.
        char way_back[sizeof cut_sequence_end + terminal_image_removal_limit +
                      sizeof leave_sequence];
        std::size_t count = 0;
        std::memcpy(way_back, cut_sequence_end, sizeof cut_sequence_end - 1);
        count += sizeof cut_sequence_end - 1;
        std::memcpy(way_back + count, image_removal, image_removal_bytes);
        count += image_removal_bytes;
        std::memcpy(way_back + count, leave_sequence, sizeof leave_sequence - 1);
        count += sizeof leave_sequence - 1;
        write_without_blocking(way_back, count, true);
    }
    tcflush(key_fd, TCIFLUSH);
    tcsetattr(key_fd, TCSANOW, &saved_termios);
}

// Another process group in front means the process continued in the
// background; the terminal is taken again when it comes to the front, which
// sends another SIGCONT. A terminal with no job control is always ours.
bool in_foreground() {
    pid_t front = tcgetpgrp(key_fd);
    return front < 0 || front == getpgrp();
}

void take_terminal_again() {
    if (!terminal_taken || terminal_raw || !in_foreground()) {
        return;
    }
    if (tcsetattr(key_fd, TCSANOW, &raw_termios) != 0) {
        return;
    }
    terminal_raw = 1;
    if (screen_wanted) {
        write_without_blocking(enter_sequence, sizeof enter_sequence - 1, false);
    }
    if (redraw_fd >= 0) {
        char byte = 0;
        ssize_t ignored = write(redraw_fd, &byte, 1);
        (void)ignored; // a full pipe already holds a pending redraw
    }
}

void set_default_action(int signal_number, struct sigaction* before) {
    struct sigaction default_action;
    std::memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, before);
}

// Raises signal_number with the handlers' mask lifted for it alone.
void raise_unblocked(int signal_number, sigset_t* mask_before) {
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, mask_before);
    raise(signal_number);
}

void end_by_signal(int signal_number) {
    put_terminal_back();
    set_default_action(signal_number, nullptr);
    raise_unblocked(signal_number, nullptr);
    // Only reached if the default action did not end the process.
    _exit(128 + signal_number);
}

void stop_for_job_control(int signal_number) {
    int saved_errno = errno;
    put_terminal_back();
    struct sigaction ours;
    set_default_action(signal_number, &ours);
    sigset_t mask_before;
    raise_unblocked(signal_number, &mask_before);
    // Continued, or never stopped: a process group without a parent to
    // continue it drops the stop.
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    sigaction(signal_number, &ours, nullptr);
    take_terminal_again();
    errno = saved_errno;
}

void continue_after_stop(int) {
    int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void put_terminal_back_at_exit() {
    put_terminal_back();
}

// Every signal is held while a handler runs, so the terminal is put back once
// and a stop cannot cut into an ending.
void replace_action(int signal_number, void (*handler)(int), int flags) {
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) != 0) {
        return;
    }
    // Ignored when the program started (nohup, a parent ignoring SIGPIPE):
    // the program keeps ignoring it.
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigfillset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    if (sigaction(signal_number, &action, nullptr) == 0) {
        saved_actions[signal_number] = before;
        action_replaced[signal_number] = true;
    }
}

void install_handlers() {
    for (int signal_number : fixed_ending_signals) {
        replace_action(signal_number, end_by_signal, 0);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        replace_action(signal_number, end_by_signal, 0);
    }
    for (int signal_number : stop_signals) {
        replace_action(signal_number, stop_for_job_control, SA_RESTART);
    }
    replace_action(SIGCONT, continue_after_stop, SA_RESTART);
}

void remove_handlers() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (action_replaced[signal_number]) {
            sigaction(signal_number, &saved_actions[signal_number], nullptr);
            action_replaced[signal_number] = false;
        }
    }
}

// The DOS key read saw each byte as it came: no line editing, no echo, no
// signal keys, no flow control, Enter as 13.
termios make_raw(termios settings) {
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_iflag &=
        ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

} // namespace

bool take_terminal(int fd) {
    if (terminal_taken) {
        return false;
    }
    termios settings;
    if (tcgetattr(fd, &settings) != 0) {
        return false;
    }
    // A signal between raw mode and the flags that say so would find the
    // terminal half taken; it waits until all is done. All but SIGTTOU: a
    // process behind the shell's must stop at the raw mode, as any job that
    // changes the terminal from behind does, until it is brought to the front.
    sigset_t all_but_stop;
    sigfillset(&all_but_stop);
    sigdelset(&all_but_stop, SIGTTOU);
    sigset_t mask_before = hold_signals(all_but_stop);
    key_fd = fd;
    saved_termios = settings;
    raw_termios = make_raw(settings);
    if (tcsetattr(fd, TCSANOW, &raw_termios) != 0) {
        key_fd = -1;
        release_signals(mask_before);
        return false;
    }
    install_handlers();
    screen_wanted = 0;
    terminal_raw = 1;
    terminal_taken = 1;
    if (!exit_hook_registered) {
        // A path that calls exit() while the terminal is taken must not leave
        // it raw either.
        exit_hook_registered = std::atexit(put_terminal_back_at_exit) == 0;
    }
    release_signals(mask_before);
    return true;
}

void enter_alternate_screen() {
    sigset_t mask_before = hold_all_signals();
    if (terminal_raw && !screen_wanted) {
        // Wanted before it is written: a signal during the write still leaves
        // whatever part of it the terminal got.
        screen_wanted = 1;
        release_signals(mask_before);
        write_blocking(enter_sequence, sizeof enter_sequence - 1);
        return;
    }
    release_signals(mask_before);
}

void set_redraw_fd(int fd) {
    sigset_t mask_before = hold_all_signals();
    redraw_fd = fd;
    release_signals(mask_before);
}

bool set_terminal_image_removal(const char* bytes, std::size_t count) {
    sigset_t mask_before = hold_all_signals();
    bool kept = count <= terminal_image_removal_limit;
    if (!kept) {
        count = 0;
    }
    if (count > 0) {
        std::memcpy(image_removal, bytes, count);
    }
    image_removal_bytes = count;
    release_signals(mask_before);
    return kept;
}

void release_terminal() {
    sigset_t mask_before = hold_all_signals();
    if (terminal_taken) {
        put_terminal_back();
        remove_handlers();
        terminal_taken = 0;
        screen_wanted = 0;
        image_removal_bytes = 0;
        redraw_fd = -1;
        key_fd = -1;
    }
    release_signals(mask_before);
}
