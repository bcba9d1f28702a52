// The terminal session: the settings saved when it was taken, the state the
// signal handlers read, the handlers themselves, and the one write. Everything
// the handlers reach is async-signal-safe: plain system calls, no allocation,
// no stdio, no locks.
#include "textgfx/display/terminal_session.h"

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
// How long the way back reads answers still on their way: the longest a
// terminal may pause inside them, and all of them together.
constexpr int drain_quiet_ms = 200;
constexpr int drain_total_ms = 400;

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
volatile sig_atomic_t screen_wanted = 0;  // the alternate screen is up while raw
volatile sig_atomic_t hand_backs = 0;     // how often a stop has given the terminal back
volatile sig_atomic_t pending_events = 0; // bits of terminal_events
volatile sig_atomic_t answers_in_flight = 0;
int key_fd = -1;
int screen_fd = -1;           // the screen's own descriptor, non-blocking
int event_pipe[2] = {-1, -1}; // a byte on it wakes the wait for pending_events
termios saved_termios;
termios raw_termios;
char image_removal[terminal_image_removal_limit];
std::size_t image_removal_bytes = 0;

// The actions replaced, by signal number, to be put back on release.
struct sigaction saved_actions[NSIG];
bool action_replaced[NSIG];
bool exit_hook_registered = false;

sigset_t hold_signals(const sigset_t& these) {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &these, &before);
    return before;
}

sigset_t hold_all_signals() {
    sigset_t all;
    sigfillset(&all);
    return hold_signals(all);
}

// The signals that hand the terminal back or take it again: held off while
// the main path checks that the terminal is its own and then acts on it.
sigset_t hold_stop_signals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal_number : stop_signals) {
        sigaddset(&stops, signal_number);
    }
    sigaddset(&stops, SIGCONT);
    return hold_signals(stops);
}

void release_signals(const sigset_t& before) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int milliseconds_since(long long start_ms) {
    return static_cast<int>(terminal_clock_ms() - start_ms);
}

// How a piece of bytes goes out: the way back in a handler gives up after
// wait_ms; the picture waits as long as it takes, stops at a hand-back, and
// at input when asked.
struct write_rules {
    int wait_ms; // -1: no limit
    bool stop_at_hand_back;
    bool watch_input;
    int watch_fd;
    const sigset_t* wait_mask; // the mask for the wait; null keeps the current one
};

// The one write loop. fd is non-blocking, so no call blocks but the wait for
// room, which a signal always ends.
terminal_write_result put_bytes(int fd, const char* bytes, std::size_t count,
                                const write_rules& rules) {
    long long start = terminal_clock_ms();
    sig_atomic_t hand_backs_at_start = hand_backs;
    terminal_write_result result{terminal_write_done, 0};
    while (result.written < count) {
        if (rules.stop_at_hand_back && (!terminal_raw || hand_backs != hand_backs_at_start)) {
            result.end = terminal_write_handed_back;
            return result;
        }
        ssize_t step = write(fd, bytes + result.written, count - result.written);
        if (step > 0) {
            result.written += static_cast<std::size_t>(step);
            continue;
        }
        if (step < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            result.end = terminal_write_failed;
            return result;
        }
        timespec left{};
        timespec* timeout = nullptr;
        if (rules.wait_ms >= 0) {
            int left_ms = rules.wait_ms - milliseconds_since(start);
            if (left_ms <= 0) {
                result.end = terminal_write_failed;
                return result;
            }
            left = {left_ms / 1000, (left_ms % 1000) * 1000000L};
            timeout = &left;
        }
        pollfd watched[3] = {{fd, POLLOUT, 0}, {key_fd, POLLIN, 0}, {rules.watch_fd, POLLIN, 0}};
        nfds_t watched_count = !rules.watch_input ? 1 : rules.watch_fd >= 0 ? 3 : 2;
        int ready = ppoll(watched, watched_count, timeout, rules.wait_mask);
        if (ready < 0 && errno != EINTR) {
            result.end = terminal_write_failed;
            return result;
        }
        if (ready > 0 && (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            result.end = terminal_write_failed;
            return result;
        }
        for (nfds_t i = 1; ready > 0 && i < watched_count; ++i) {
            if (watched[i].revents != 0) {
                result.end = terminal_write_input;
                return result;
            }
        }
    }
    return result;
}

// A stalled terminal (an SSH session whose network went away) takes nothing,
// and a blocking write would keep the process from ever ending. So the
// handlers give the terminal a short while. On the way back, if it still has
// no room, what it holds of the picture is dropped, since nobody will see it
// now, and the way back is written once more.
void write_from_handler(const char* bytes, std::size_t count, bool way_back) {
    write_rules rules{restore_write_wait_ms, false, false, -1, nullptr};
    if (put_bytes(screen_fd, bytes, count, rules).end != terminal_write_done && way_back) {
        tcflush(screen_fd, TCOFLUSH);
        rules.wait_ms = restore_write_retry_ms;
        put_bytes(screen_fd, bytes, count, rules);
    }
}

// Reads and drops the answers still on their way, until the device attributes
// reply that ends them (ESC [ ? numbers c) or a pause or the whole budget
// runs out. Raw mode is still on, so nothing of them is echoed meanwhile.
void drain_answers() {
    if (!answers_in_flight) {
        return;
    }
    answers_in_flight = 0;
    long long start = terminal_clock_ms();
    int state = 0; // 0 outside, 1 after ESC, 2 after ESC [, 3 in ESC [ ? numbers
    for (;;) {
        int left_ms = drain_total_ms - milliseconds_since(start);
        pollfd ready{key_fd, POLLIN, 0};
        if (left_ms <= 0 ||
            poll(&ready, 1, left_ms < drain_quiet_ms ? left_ms : drain_quiet_ms) <= 0) {
            return;
        }
        unsigned char bytes[256];
        ssize_t got = read(key_fd, bytes, sizeof bytes);
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            unsigned char byte = bytes[i];
            if (byte == 0x1b) {
                state = 1;
            } else if (state == 1) {
                state = byte == '[' ? 2 : 0;
            } else if (state == 2) {
                state = byte == '?' ? 3 : 0;
            } else if (state == 3 && byte == 'c') {
                return;
            } else if (state == 3 && !((byte >= '0' && byte <= '9') || byte == ';')) {
                state = 0;
            }
        }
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
    hand_backs = hand_backs + 1;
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
        write_from_handler(way_back, count, true);
    }
    drain_answers();
    tcflush(key_fd, TCIFLUSH);
    tcsetattr(key_fd, TCSANOW, &saved_termios);
}

void note_event(unsigned bit) {
    pending_events = static_cast<sig_atomic_t>(pending_events | static_cast<sig_atomic_t>(bit));
    if (event_pipe[1] >= 0) {
        char byte = 0;
        ssize_t ignored = write(event_pipe[1], &byte, 1);
        (void)ignored; // a full pipe already wakes the wait
    }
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
        write_from_handler(enter_sequence, sizeof enter_sequence - 1, false);
    }
    // Announced before the alternate screen too: a wait for the terminal to
    // come back (the question's, which goes out on the main screen) may have
    // begun just before this handler ran, and nothing else would wake it.
    note_event(terminal_taken_again);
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

void note_resize(int) {
    int saved_errno = errno;
    note_event(terminal_resized);
    errno = saved_errno;
}

// Held off as on every other way back: a handler that came in the middle
// would find the terminal marked as given back and leave it raw.
void put_terminal_back_at_exit() {
    sigset_t mask_before = hold_all_signals();
    put_terminal_back();
    release_signals(mask_before);
}

// Every signal is held while a handler runs, so the terminal is put back once
// and a stop cannot cut into an ending. No handler asks for its call to be
// restarted: the main path sees every interruption and decides anew.
void replace_action(int signal_number, void (*handler)(int)) {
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
    if (sigaction(signal_number, &action, nullptr) == 0) {
        saved_actions[signal_number] = before;
        action_replaced[signal_number] = true;
    }
}

void install_handlers(bool with_resize) {
    for (int signal_number : fixed_ending_signals) {
        replace_action(signal_number, end_by_signal);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        replace_action(signal_number, end_by_signal);
    }
    for (int signal_number : stop_signals) {
        replace_action(signal_number, stop_for_job_control);
    }
    replace_action(SIGCONT, continue_after_stop);
    if (with_resize) {
        replace_action(SIGWINCH, note_resize);
    }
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

bool take(int fd, bool with_screen) {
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
    install_handlers(with_screen);
    screen_wanted = 0;
    pending_events = 0;
    answers_in_flight = 0;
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

void close_descriptor(int& fd) {
    if (fd >= 0) {
        close(fd);
    }
    fd = -1;
}

} // namespace

long long terminal_clock_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool take_terminal(int fd) {
    return take(fd, false);
}

bool take_terminal_screen() {
    if (terminal_taken || !isatty(STDOUT_FILENO)) {
        return false;
    }
    // The terminal opened anew is a file of its own, so that it can be
    // non-blocking while the shell's stays as the shell left it.
    constexpr int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    screen_fd = open("/proc/self/fd/1", flags);
    const char* name = screen_fd < 0 ? ttyname(STDOUT_FILENO) : nullptr;
    if (name != nullptr) {
        // Without /proc, by the terminal's name.
        screen_fd = open(name, flags);
    }
    if (screen_fd < 0 || !isatty(screen_fd) || pipe2(event_pipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
        !take(screen_fd, true)) {
        close_descriptor(screen_fd);
        close_descriptor(event_pipe[0]);
        close_descriptor(event_pipe[1]);
        return false;
    }
    return true;
}

void enter_alternate_screen() {
    sigset_t mask_before = hold_all_signals();
    bool enter = screen_fd >= 0 && terminal_raw && !screen_wanted;
    // Wanted before it is written: a signal during the write still leaves
    // whatever part of it the terminal got. A terminal handed back by a stop
    // gets it when it is taken again.
    if (screen_fd >= 0) {
        screen_wanted = 1;
    }
    release_signals(mask_before);
    if (enter) {
        write_to_terminal(enter_sequence, sizeof enter_sequence - 1, false, -1);
    }
}

int terminal_descriptor() {
    return screen_fd;
}

bool terminal_is_ours() {
    return terminal_raw != 0;
}

unsigned terminal_events() {
    sigset_t mask_before = hold_all_signals();
    auto events = static_cast<unsigned>(pending_events);
    pending_events = 0;
    char bytes[64];
    while (event_pipe[0] >= 0 && read(event_pipe[0], bytes, sizeof bytes) > 0) {
    }
    release_signals(mask_before);
    return events;
}

terminal_wait wait_on_terminal(bool watch_keys, bool watch_events, int watch_fd, int timeout_ms) {
    sigset_t mask_before = hold_stop_signals();
    terminal_wait found;
    pollfd watched[3] = {
        {watch_events ? event_pipe[0] : -1, POLLIN, 0}, {watch_fd, POLLIN, 0}, {-1, POLLIN, 0}};
    // A run continued behind the shell leaves the terminal's input to it.
    if (watch_keys && terminal_raw) {
        watched[2].fd = key_fd;
    }
    timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    bool events_now = watch_events && pending_events != 0;
    int ready =
        events_now ? 0 : ppoll(watched, 3, timeout_ms >= 0 ? &timeout : nullptr, &mask_before);
    found.events = watch_events && pending_events != 0;
    if (ready > 0) {
        found.watched = watched[1].revents != 0;
        found.keys = watched[2].revents != 0 && terminal_raw;
    }
    found.timed_out = ready == 0 && !events_now;
    release_signals(mask_before);
    return found;
}

int terminal_hand_back_count() {
    return hand_backs;
}

ssize_t read_terminal_input(unsigned char* bytes, std::size_t room) {
    sigset_t mask_before = hold_stop_signals();
    ssize_t got = 0;
    if (terminal_raw) {
        got = read(key_fd, bytes, room);
        if (got < 0) {
            got = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        } else if (got == 0) {
            got = -1; // the terminal hung up
        }
    }
    release_signals(mask_before);
    return got;
}

terminal_write_result write_to_terminal(const char* bytes, std::size_t count, bool watch_input,
                                        int watch_fd) {
    sigset_t mask_before = hold_stop_signals();
    write_rules rules{-1, true, watch_input, watch_fd, &mask_before};
    terminal_write_result result = put_bytes(screen_fd, bytes, count, rules);
    release_signals(mask_before);
    return result;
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

void set_answers_in_flight(bool in_flight) {
    sigset_t mask_before = hold_all_signals();
    answers_in_flight = in_flight ? 1 : 0;
    release_signals(mask_before);
}

void release_terminal() {
    sigset_t mask_before = hold_all_signals();
    if (terminal_taken) {
        put_terminal_back();
        remove_handlers();
        terminal_taken = 0;
        screen_wanted = 0;
        image_removal_bytes = 0;
        pending_events = 0;
        key_fd = -1;
        close_descriptor(screen_fd);
        close_descriptor(event_pipe[0]);
        close_descriptor(event_pipe[1]);
    }
    release_signals(mask_before);
}
