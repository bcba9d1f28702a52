// The removal of a picture the terminal keeps apart from its text cells: the
// bytes registered for it must reach the terminal on every way out, after the
// end of any sequence the picture was cut in and before the main screen comes
// back, once per way out. Each case takes a pseudo-terminal in a child of its
// own, leaves it one way, and the test reads what the terminal got.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/pty_child.h"
#include "textgfx/display/terminal_session.h"

namespace {

// A kitty graphics deletion of every image, as the terminal backend would
// register it.
const std::string removal = "\x1b_Ga=d,d=A,q=2\x1b\\";
const char main_screen[] = "\x1b[?1049l";
// The start of a sixel picture a signal cuts short: the terminal reads all
// that follows as picture data until a string end.
const char cut_picture[] = "\x1bPq#0;2;0;0;0#0~~~";

enum way_out { normal_close, ending_signal, stop_and_continue, exit_call };

[[noreturn]] void run_child(const std::string& slave_name, way_out way,
                            const std::string& registered) {
    alarm(20);
    setsid();
    int terminal = open(slave_name.c_str(), O_RDWR); // the session's terminal
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    if (!take_terminal_screen()) {
        _exit(3);
    }
    enter_alternate_screen();
    bool kept = set_terminal_image_removal(registered.data(), registered.size());
    if (kept != (registered.size() <= terminal_image_removal_limit)) {
        _exit(4);
    }
    write_to_terminal(cut_picture, sizeof cut_picture - 1, false, -1);
    switch (way) {
    case normal_close:
        release_terminal();
        break;
    case ending_signal:
        raise(SIGTERM);
        break;
    case stop_and_continue:
        // A session leader's stop has no parent to continue it and is
        // dropped, so this puts the terminal back and takes it again at once.
        raise(SIGTSTP);
        release_terminal();
        break;
    case exit_call:
        std::exit(0);
    }
    _exit(0);
}

// The child of a stop and its continue: takes the terminal, on the alternate
// screen or not yet (as while the terminal is asked what it can show), and
// stops; the wait for the session's events must then wake for the terminal
// taken again. The exit status says what was missing.
[[noreturn]] void run_stopped_child(const std::string& slave_name, bool alternate_screen) {
    alarm(20);
    setsid();
    int terminal = open(slave_name.c_str(), O_RDWR);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    if (!take_terminal_screen()) {
        _exit(3);
    }
    if (alternate_screen) {
        enter_alternate_screen();
    }
    raise(SIGTSTP);
    if (terminal_hand_back_count() != 1 || !terminal_is_ours()) {
        _exit(4);
    }
    // Generous: the event is there at once, or never.
    terminal_wait woken = wait_on_terminal(false, true, -1, 10000);
    if (!woken.events) {
        _exit(5);
    }
    if ((terminal_events() & terminal_taken_again) == 0) {
        _exit(6);
    }
    release_terminal();
    _exit(0);
}

// Everything the terminal got until the child ended, and how it ended.
int run_to_end(way_out way, const std::string& registered, std::string& seen,
               int alternate_screen_after_stop = -1) {
    pty_child terminal;
    bool started = terminal.start([&](const std::string& slave_name, int, int) {
        if (alternate_screen_after_stop >= 0) {
            run_stopped_child(slave_name, alternate_screen_after_stop != 0);
        }
        run_child(slave_name, way, registered);
    });
    if (!started) {
        return -1;
    }
    int status = terminal.wait();
    seen = terminal.seen;
    return status;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

TEST(terminal_session, a_registered_picture_removal_goes_out_on_every_way_out) {
    struct way_case {
        const char* name;
        way_out way;
        int ways_back; // how often the main screen comes back
        bool by_signal;
    };
    const way_case cases[] = {
        {"the normal close", normal_close, 1, false},
        {"exit()", exit_call, 1, false},
        {"an ending signal", ending_signal, 1, true},
        {"a stop and the continue, then the close", stop_and_continue, 2, false},
    };
    for (const way_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        int status = run_to_end(c.way, removal, seen);
        if (c.by_signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(count_of(seen, main_screen), static_cast<std::size_t>(c.ways_back));
        EXPECT_EQ(count_of(seen, removal), static_cast<std::size_t>(c.ways_back));
        // Each removal comes after the cut picture is ended and before the
        // main screen is back.
        std::size_t from = seen.find(cut_picture);
        ASSERT_NE(from, std::string::npos);
        for (int way_back = 0; way_back < c.ways_back; ++way_back) {
            std::size_t at = seen.find(removal, from);
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(seen.rfind("\x1b\\", at - 1), std::string::npos);
            EXPECT_GT(seen.rfind("\x1b\\", at - 1), from);
            std::size_t back = seen.find(main_screen, at);
            EXPECT_NE(back, std::string::npos);
            from = back;
        }
    }
}

// A wait for the session's events that began as the terminal was handed back
// must end once it is taken again, before the alternate screen as well: the
// question's sender waits so for a terminal that a stop took away.
TEST(terminal_session, the_terminal_taken_again_after_a_stop_wakes_the_wait_for_events) {
    struct screen_case {
        const char* name;
        bool alternate_screen;
    };
    const screen_case cases[] = {
        {"on the alternate screen", true},
        {"before the alternate screen", false},
    };
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        int status = run_to_end(normal_close, "", seen, c.alternate_screen ? 1 : 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST(terminal_session, a_removal_too_long_to_keep_whole_is_not_written_at_all) {
    const std::string too_long = "\x1b_Ga=d" + std::string(terminal_image_removal_limit, 'x');
    std::string seen;
    int status = run_to_end(ending_signal, too_long, seen);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(seen.find("\x1b_Ga=d"), std::string::npos);
    EXPECT_EQ(count_of(seen, main_screen), 1u);
}

#if defined(__x86_64__)
// Whether the traced process, stopped at the entry of a write, is about to
// write these bytes.
bool about_to_write(pid_t pid, const std::string& wanted) {
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    if (regs.orig_rax != SYS_write || regs.rdx == 0 || regs.rdx > 65536) {
        return false;
    }
    std::string bytes(regs.rdx, '\0');
    iovec local{bytes.data(), bytes.size()};
    iovec remote{reinterpret_cast<void*>(regs.rsi), bytes.size()};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(bytes.size()) &&
           bytes.find(wanted) != std::string::npos;
}
#endif

} // namespace

// exit() puts the terminal back from its exit handler; an ending signal that
// comes while it does must not cut that short and leave the terminal raw.
// The child is traced so that the signal comes exactly as the way back is
// being written.
TEST(terminal_session, an_ending_signal_during_the_way_back_at_exit_still_puts_it_back) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "reading what the child writes needs x86-64 registers";
#else
    pty_child terminal;
    ASSERT_TRUE(terminal.ready());
    termios before{};
    ASSERT_EQ(tcgetattr(terminal.slave(), &before), 0);
    ASSERT_TRUE(terminal.start([](const std::string& slave_name, int, int) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(126);
        }
        raise(SIGSTOP);
        run_child(slave_name, exit_call, removal);
    }));
    pid_t child = terminal.pid();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFSTOPPED(status)) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool at_entry = true;
    bool sent = false;
    int pass = 0;
    while (!sent) {
        ASSERT_EQ(ptrace(PTRACE_SYSCALL, child, nullptr, pass), 0);
        pass = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the child ended: " << status;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        if (at_entry && about_to_write(child, main_screen)) {
            kill(child, SIGTERM);
            sent = true;
        }
        at_entry = !at_entry;
    }
    ASSERT_EQ(ptrace(PTRACE_DETACH, child, nullptr, 0), 0);
    // Taken meanwhile, so that no write of the child waits for room.
    status = terminal.wait();
    // The signal is not lost either: it ends the process once the way back is done.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(terminal.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
#endif
}
