// The real program on a pseudo-terminal, ended, stopped and continued by
// signals: every signal whose default ends a process must leave the terminal
// as it was (settings, main screen, cursor) and still end the process by that
// signal; a stop must hand the terminal back and the continue take it again;
// a terminal that stops reading must not keep the process from ending; and
// the headless key read must put back the terminal it made raw.
//
// Each run has a small job-control parent of its own, as a shell would be: a
// session leader whose terminal is the pseudo-terminal, with the program in a
// process group of its own in front. That parent reports every wait status
// (stopped, continued, ended) through a pipe; the test types on the master
// side and sends the signals to the program itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/pty_child.h"
#include "support/test_support.h"

namespace {

const char entered[] = "\x1b[?1049h";
// The end of the way back: the cursor shown, then the main screen.
const char way_back_end[] = "\x1b[?25h\x1b[?1049l";
// The lead byte of every braille cell the picture is drawn with.
const char braille_lead = '\xe2';

enum output_kind { output_terminal, output_redirected };

// How a run starts: where its output goes, a signal it starts with ignored,
// and whether its process group is in front or behind, as a job started
// with & is.
struct run_start {
    output_kind output = output_terminal;
    int ignored_signal = 0;
    bool in_front = true;
    const char* graphics = "braille"; // GLYMMER_GRAPHICS; null leaves the choice to the answers
    winsize size{50, 160, 0, 0};
    const char* screen = nullptr; // --screen, and DISPLAY set so that a window is possible
};

// The pseudo-terminal's child is the job-control parent, and its report pipe
// carries the program's wait statuses as the parent saw them; pty.seen is
// everything the program wrote to the terminal, and pty.slave() the test's
// own handle on the terminal, for its settings.
struct terminal_run {
    pty_child pty;
    pid_t program = -1; // glymmer
    termios before{};   // the terminal's settings before the program took it
    int to_front = -1;  // a byte here has the parent bring a stopped run to the front
};

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The terminal's settings now against those it had before the run.
::testing::AssertionResult settings_as_before(const terminal_run& run) {
    termios now;
    if (tcgetattr(run.pty.slave(), &now) != 0) {
        return ::testing::AssertionFailure() << "no settings to read";
    }
    if (same_settings(run.before, now)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hex << "lflag " << now.c_lflag << " iflag " << now.c_iflag << ", before "
           << run.before.c_lflag << " " << run.before.c_iflag;
}

bool is_raw(int slave) {
    termios now;
    return tcgetattr(slave, &now) == 0 && !(now.c_lflag & (ICANON | ECHO));
}

long long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

[[noreturn]] void exec_program(const std::string& slave_name, const run_start& start,
                               const std::string& dir) {
    setpgid(0, 0);
    int terminal = open(slave_name.c_str(), O_RDWR);
    if (start.in_front) {
        // Taking the front from behind would stop us with SIGTTOU.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal, getpid());
        signal(SIGTTOU, SIG_DFL);
    }
    dup2(terminal, STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(start.output == output_terminal ? terminal : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    rlimit no_core{0, 0}; // the crash signals are sent, not real crashes
    setrlimit(RLIMIT_CORE, &no_core);
    if (start.ignored_signal != 0) {
        signal(start.ignored_signal, SIG_IGN);
    }
    if (chdir(dir.c_str()) != 0) {
        _exit(126);
    }
    unsetenv("WAYLAND_DISPLAY");
    if (start.screen != nullptr) {
        // A display that is named but not there: only --screen keeps the
        // run from trying a window on it.
        setenv("DISPLAY", ":9999", 1);
    } else {
        unsetenv("DISPLAY");
    }
    setenv("TERM", "xterm-256color", 1);
    if (start.graphics != nullptr) {
        setenv("GLYMMER_GRAPHICS", start.graphics, 1);
    } else {
        unsetenv("GLYMMER_GRAPHICS");
    }
    std::string font = (source_dir() / "samples" / "sample.fnt").string();
    if (start.screen != nullptr) {
        execl(GLYMMER_BINARY, GLYMMER_BINARY, "--screen", start.screen, font.c_str(),
              static_cast<char*>(nullptr));
    } else {
        execl(GLYMMER_BINARY, GLYMMER_BINARY, font.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
}

// The parent: takes the terminal as its session's, starts the program in
// front or behind, and passes on its pid and then each wait status until it
// ends. It acts as a shell's job control on a byte on to_front: 'f' brings
// the program to the front and continues it, as fg does; 'b' takes the front
// for itself and continues the program behind it, as bg does.
[[noreturn]] void run_parent(const std::string& slave_name, const run_start& start,
                             const std::string& dir, int events, int to_front) {
    alarm(30); // a run that never ends fails its case instead of hanging it
    setsid();
    int terminal = open(slave_name.c_str(), O_RDWR); // now the session's terminal
    pid_t program = fork();
    if (program == 0) {
        exec_program(slave_name, start, dir);
    }
    setpgid(program, program);
    ssize_t ignored = write(events, &program, sizeof program);
    for (;;) {
        int status = 0;
        pid_t changed = waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED);
        if (changed < 0) {
            _exit(1);
        }
        if (changed == program) {
            ignored = write(events, &status, sizeof status);
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                break;
            }
        }
        pollfd command{to_front, POLLIN, 0};
        char byte = 0;
        if (poll(&command, 1, 5) > 0 && read(to_front, &byte, 1) == 1) {
            // Not in front itself, the parent would be stopped for taking it.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(terminal, byte == 'f' ? program : getpgrp());
            signal(SIGTTOU, SIG_DFL);
            kill(-program, SIGCONT);
        }
    }
    (void)ignored;
    close(terminal);
    _exit(0);
}

// Starts the program in a fresh directory on a fresh 160x50 terminal.
bool start_run(terminal_run& run, const temp_dir& dir, const run_start& start = {}) {
    int to_front[2];
    if (!run.pty.ready() || tcgetattr(run.pty.slave(), &run.before) != 0 || pipe(to_front) != 0) {
        return false;
    }
    ioctl(run.pty.master(), TIOCSWINSZ, &start.size);
    std::string folder = dir.path().string();
    bool started = run.pty.start(
        [&start, &folder, &to_front](const std::string& slave_name, int slave, int report) {
            close(slave);
            close(to_front[1]);
            run_parent(slave_name, start, folder, report, to_front[0]);
        });
    close(to_front[0]);
    run.to_front = to_front[1];
    // The test's handle never waits: a terminal that is full takes no more.
    fcntl(run.pty.slave(), F_SETFL, fcntl(run.pty.slave(), F_GETFL) | O_NONBLOCK);
    pollfd ready{run.pty.report(), POLLIN, 0};
    return started && poll(&ready, 1, 10000) == 1 &&
           run.pty.read_report(&run.program, sizeof run.program);
}

// Waits up to wait_ms for the next wait status, taking the program's output
// meanwhile unless told not to read the terminal. -1 when none came.
int next_status(terminal_run& run, int wait_ms, bool read_terminal = true) {
    long long until = now_ms() + wait_ms;
    for (;;) {
        pollfd watched[2] = {{run.pty.report(), POLLIN, 0}, {run.pty.master(), POLLIN, 0}};
        int left = static_cast<int>(until - now_ms());
        if (left <= 0 || poll(watched, read_terminal ? 2 : 1, left) <= 0) {
            return -1;
        }
        if (watched[1].revents & POLLIN) {
            run.pty.take_output(0);
        }
        int status = 0;
        if ((watched[0].revents & POLLIN) && run.pty.read_report(&status, sizeof status)) {
            return status;
        }
    }
}

// Takes the output until `wanted` shows after position `from`, for up to ten
// seconds or until the program reports a status.
bool wait_for_output(terminal_run& run, const std::string& wanted, std::size_t from = 0) {
    long long until = now_ms() + 10000;
    while (run.pty.seen.find(wanted, from) == std::string::npos) {
        if (now_ms() > until || next_status(run, 50) != -1) {
            return false;
        }
    }
    return true;
}

// Waits, reading the terminal or not, until the terminal is raw or not.
bool wait_for_raw(terminal_run& run, bool raw, bool read_terminal = true) {
    long long until = now_ms() + 10000;
    while (is_raw(run.pty.slave()) != raw) {
        if (now_ms() > until || next_status(run, 5, read_terminal) != -1) {
            return false;
        }
    }
    return true;
}

// The picture is up once its first braille cell has come after the entry.
bool wait_for_picture(terminal_run& run, std::size_t from = 0) {
    return wait_for_output(run, entered, from) &&
           wait_for_output(run, std::string(1, braille_lead), run.pty.seen.find(entered, from));
}

bool ends_with_way_back(const std::string& seen) {
    const std::string tail = way_back_end;
    return seen.size() >= tail.size() &&
           seen.compare(seen.size() - tail.size(), tail.size(), tail) == 0;
}

// The parent ends once the program has; pty_child closes the rest.
void end_run(terminal_run& run) {
    if (run.program > 0) {
        kill(run.program, SIGKILL);
    }
    run.pty.wait();
    if (run.to_front >= 0) {
        close(run.to_front);
    }
}

bool ended_by(int status, int signal_number) {
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

bool exited_cleanly(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(terminal_signals, an_ending_signal_puts_the_terminal_back_and_ends_the_process_by_it) {
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                           SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 2};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir));
        if (wait_for_picture(run)) {
            EXPECT_TRUE(is_raw(run.pty.slave()));
            kill(run.program, signal_number);
            int status = next_status(run, 10000);
            EXPECT_TRUE(ended_by(status, signal_number)) << status;
            while (next_status(run, 20) != -1) {
            }
            EXPECT_TRUE(settings_as_before(run));
            EXPECT_TRUE(ends_with_way_back(run.pty.seen));
        } else {
            ADD_FAILURE() << "no picture";
        }
        end_run(run);
    }
}

TEST(terminal_signals, a_signal_ignored_at_the_start_stays_ignored) {
    const int signals[] = {SIGHUP, SIGPIPE, SIGUSR1};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir, {output_terminal, signal_number}));
        ASSERT_TRUE(wait_for_picture(run));
        kill(run.program, signal_number);
        // The signal is taken before the key can be read, so a run it ended
        // never sees the key.
        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        end_run(run);
    }
}

TEST(terminal_signals, a_stop_hands_the_terminal_back_and_the_continue_takes_it_again) {
    const int signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir));
        ASSERT_TRUE(wait_for_picture(run));

        kill(run.program, signal_number);
        int status = next_status(run, 10000);
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status) && WSTOPSIG(status) == signal_number)
            << status;
        // A stopped program writes nothing more, so the output has all it gave.
        while (next_status(run, 20) != -1) {
        }
        EXPECT_TRUE(settings_as_before(run));
        EXPECT_TRUE(ends_with_way_back(run.pty.seen));

        std::size_t stop_point = run.pty.seen.size();
        kill(run.program, SIGCONT);
        status = next_status(run, 10000);
        EXPECT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
        ASSERT_TRUE(wait_for_raw(run, true));
        EXPECT_TRUE(wait_for_picture(run, stop_point)) << "not drawn again";

        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        EXPECT_TRUE(settings_as_before(run));
        EXPECT_GT(run.pty.seen.rfind(way_back_end), run.pty.seen.rfind(entered));
        end_run(run);
    }
}

// Fills the terminal's output until it takes no more: the test reads nothing
// from the master side from here on.
void fill_terminal(int slave) {
    std::string block(4096, 'x');
    pollfd room{slave, POLLOUT, 0};
    do {
        while (write(slave, block.data(), block.size()) > 0) {
        }
    } while (poll(&room, 1, 50) > 0);
}

// The bytes the program has written so far, as the kernel counts them; -1
// when that cannot be read.
long long bytes_written(pid_t program) {
    std::string path = "/proc/" + std::to_string(program) + "/io";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    long long count = -1;
    char name[32];
    long long value = 0;
    while (std::fscanf(file, "%31s %lld", name, &value) == 2) {
        if (std::strcmp(name, "wchar:") == 0) {
            count = value;
        }
    }
    std::fclose(file);
    return count;
}

// Reads the terminal a piece at a time until the program has written more
// than `before` bytes: it is then in the middle of what it writes.
bool read_until_written_past(terminal_run& run, long long before) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (bytes_written(run.program) > before) {
            return true;
        }
        pollfd ready{run.pty.master(), POLLIN, 0};
        char bytes[1024];
        if (poll(&ready, 1, 10) > 0) {
            ssize_t got = read(run.pty.master(), bytes, sizeof bytes);
            if (got > 0) {
                run.pty.seen.append(bytes, static_cast<std::size_t>(got));
            }
        }
    }
    return false;
}

TEST(terminal_signals, a_terminal_that_reads_nothing_still_lets_a_signal_or_a_key_end_the_run) {
    struct stall_case {
        const char* name;
        int signal_number;
        bool drawing; // a resize has the program writing a whole picture
    };
    const stall_case cases[] = {
        {"SIGTERM while waiting", SIGTERM, false}, {"SIGHUP while waiting", SIGHUP, false},
        {"SIGINT while drawing", SIGINT, true},    {"SIGTERM while drawing", SIGTERM, true},
        {"a key while drawing", 0, true},          {"a key while waiting", 0, false},
    };
    for (const stall_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir));
        ASSERT_TRUE(wait_for_picture(run));
        fill_terminal(run.pty.slave());
        if (c.drawing) {
            long long before = bytes_written(run.program);
            ASSERT_GE(before, 0) << "no count of the bytes written";
            winsize size{60, 200, 0, 0};
            ioctl(run.pty.master(), TIOCSWINSZ, &size);
            // A little room, taken at once, and the program is in the middle
            // of the new picture.
            ASSERT_TRUE(read_until_written_past(run, before));
        }
        if (c.signal_number != 0) {
            kill(run.program, c.signal_number);
        } else {
            ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        }
        // A process blocked in its write would still be there when this
        // wait gives up.
        int status = next_status(run, 5000, false);
        if (c.signal_number != 0) {
            EXPECT_TRUE(ended_by(status, c.signal_number)) << status;
        } else {
            EXPECT_TRUE(exited_cleanly(status)) << status;
        }
        EXPECT_TRUE(settings_as_before(run));
        // What the terminal never took was dropped to make room for the way back.
        while (next_status(run, 20) != -1) {
        }
        EXPECT_TRUE(ends_with_way_back(run.pty.seen));
        end_run(run);
    }
}

// A stop while a large picture is blocked on a terminal that takes nothing
// more: the terminal goes back at once, and nothing of the rest reaches the
// main screen, neither while stopped nor when continued behind the shell
// (bg); brought to the front (fg), the program draws the whole picture anew.
TEST(terminal_signals, a_stop_in_the_middle_of_a_picture_leaves_the_main_screen_clean) {
    struct picture_case {
        const char* graphics;
        std::string start;
        std::string end; // after the start
    };
    const picture_case cases[] = {
        {"kitty", "\x1b_Ga=T,", "m=0;"},
        {"sixel", "\x1bP9;1q", "\x1b\\"},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.graphics);
        temp_dir dir;
        terminal_run run;
        run_start start;
        start.graphics = c.graphics;
        start.size = {50, 160, 1920, 1440};
        ASSERT_TRUE(start_run(run, dir, start));
        ASSERT_TRUE(wait_for_output(run, c.start));
        ASSERT_TRUE(wait_for_output(run, c.end, run.pty.seen.find(c.start)));

        // A resize with the terminal full has the program write a whole new
        // picture into it; a little room lets it begin.
        fill_terminal(run.pty.slave());
        long long before = bytes_written(run.program);
        ASSERT_GE(before, 0) << "no count of the bytes written";
        winsize smaller = start.size;
        smaller.ws_row = 49;
        ioctl(run.pty.master(), TIOCSWINSZ, &smaller);
        ASSERT_TRUE(read_until_written_past(run, before));
        kill(run.program, SIGTSTP);
        int status = next_status(run, 10000);
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
        while (next_status(run, 20) != -1) {
        }
        EXPECT_TRUE(settings_as_before(run));
        EXPECT_TRUE(ends_with_way_back(run.pty.seen));
        std::size_t stopped_at = run.pty.seen.size();

        ASSERT_EQ(write(run.to_front, "b", 1), 1);
        status = next_status(run, 10000);
        EXPECT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
        // Behind the shell the program must not write a byte.
        while (next_status(run, 300) != -1) {
        }
        EXPECT_EQ(run.pty.seen.substr(stopped_at), "") << "written on the main screen";
        EXPECT_TRUE(settings_as_before(run));

        // Running already, the program takes the continue that fg sends
        // with no change of its wait status.
        ASSERT_EQ(write(run.to_front, "f", 1), 1);
        ASSERT_TRUE(wait_for_raw(run, true));
        ASSERT_TRUE(wait_for_output(run, entered, stopped_at));
        std::size_t entered_at = run.pty.seen.find(entered, stopped_at);
        EXPECT_EQ(entered_at, stopped_at) << "something before the alternate screen";
        ASSERT_TRUE(wait_for_output(run, c.start, entered_at)) << "not drawn again";
        EXPECT_TRUE(wait_for_output(run, c.end, run.pty.seen.find(c.start, entered_at)))
            << "not drawn whole";

        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        EXPECT_TRUE(settings_as_before(run));
        end_run(run);
    }
}

// The program file the process runs now.
std::string running_program(pid_t program) {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(program) + "/exe", error);
    return error ? "" : target.filename().string();
}

// With a display named, --screen terminal still shows the sheet in the
// terminal, never handing it to the window program; --screen window on a
// display that is not there ends with status 1 and leaves the terminal alone.
TEST(terminal_signals, a_named_screen_is_the_one_used_with_a_display_named) {
    {
        SCOPED_TRACE("terminal");
        temp_dir dir;
        terminal_run run;
        run_start start;
        start.screen = "terminal";
        ASSERT_TRUE(start_run(run, dir, start));
        ASSERT_TRUE(wait_for_picture(run));
        EXPECT_EQ(running_program(run.program), std::filesystem::path(GLYMMER_BINARY).filename());
        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        EXPECT_TRUE(settings_as_before(run));
        end_run(run);
    }
    {
        SCOPED_TRACE("window");
        temp_dir dir;
        terminal_run run;
        run_start start;
        start.screen = "window";
        ASSERT_TRUE(start_run(run, dir, start));
        int status = next_status(run, 10000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        while (next_status(run, 20) != -1) {
        }
        EXPECT_EQ(run.pty.seen.find(entered), std::string::npos);
        EXPECT_TRUE(settings_as_before(run));
        end_run(run);
    }
}

// A stop while the terminal is asked what it can show, in any order with the
// answers: the answers never reach the shell (the terminal echoes what comes
// once it is given back), the read never blocks, and in front again the
// program asks anew and draws the picture the answers choose.
TEST(terminal_signals, a_stop_during_the_question_neither_eats_the_answers_nor_blocks) {
    const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
    struct order_case {
        const char* name;
        int answers_after_stop_ms; // -1: the answers go first
    };
    const order_case cases[] = {
        {"the answers just before the stop", -1},
        {"the answers with the stop", 0},
        {"the answers 50 ms after the stop", 50},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        terminal_run run;
        run_start start;
        start.graphics = nullptr;
        start.size = {50, 160, 1280, 1000};
        ASSERT_TRUE(start_run(run, dir, start));
        ASSERT_TRUE(wait_for_output(run, "\x1b[c"));
        if (c.answers_after_stop_ms < 0) {
            ASSERT_EQ(write(run.pty.master(), answers.data(), answers.size()),
                      static_cast<ssize_t>(answers.size()));
        }
        kill(run.program, SIGTSTP);
        if (c.answers_after_stop_ms >= 0) {
            usleep(static_cast<useconds_t>(c.answers_after_stop_ms) * 1000);
            ASSERT_EQ(write(run.pty.master(), answers.data(), answers.size()),
                      static_cast<ssize_t>(answers.size()));
        }
        int status = next_status(run, 10000);
        // Answers read before the stop may have let the picture out first.
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
        while (next_status(run, 300) != -1) {
        }
        EXPECT_TRUE(settings_as_before(run));
        // The question goes out on the main screen; the alternate screen
        // comes with the picture, and goes again at the stop.
        std::size_t asked_at = run.pty.seen.find("\x1b[c");
        EXPECT_EQ(run.pty.seen.find("Gi=31;OK", asked_at), std::string::npos)
            << "echoed to the shell";
        EXPECT_TRUE(run.pty.seen.find(entered) == std::string::npos ||
                    ends_with_way_back(run.pty.seen));

        std::size_t continued_at = run.pty.seen.size();
        ASSERT_EQ(write(run.to_front, "f", 1), 1);
        status = next_status(run, 10000);
        EXPECT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
        ASSERT_TRUE(wait_for_raw(run, true));
        // Asked again unless the answers were all in before the stop.
        long long until = now_ms() + 10000;
        auto asked = [&run, continued_at] {
            return run.pty.seen.find("\x1b[c", continued_at) != std::string::npos;
        };
        while (!asked() && run.pty.seen.find("\x1b_Ga=T,", continued_at) == std::string::npos &&
               now_ms() < until && next_status(run, 20) == -1) {
        }
        if (asked()) {
            ASSERT_EQ(write(run.pty.master(), answers.data(), answers.size()),
                      static_cast<ssize_t>(answers.size()));
        }
        EXPECT_TRUE(wait_for_output(run, "\x1b_Ga=T,", continued_at)) << "no kitty picture";
        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        EXPECT_TRUE(settings_as_before(run));
        end_run(run);
    }
}

// An ending signal while the answers are on their way: the way back reads
// and drops them, so the terminal, its settings put back, echoes none of
// them to the shell.
TEST(terminal_signals, an_ending_signal_during_the_question_leaves_no_answer_for_the_shell) {
    const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        terminal_run run;
        run_start start;
        start.graphics = nullptr;
        start.size = {50, 160, 1280, 1000};
        ASSERT_TRUE(start_run(run, dir, start));
        ASSERT_TRUE(wait_for_output(run, "\x1b[c"));
        kill(run.program, signal_number);
        usleep(50000);
        ASSERT_EQ(write(run.pty.master(), answers.data(), answers.size()),
                  static_cast<ssize_t>(answers.size()));
        EXPECT_TRUE(ended_by(next_status(run, 10000), signal_number));
        while (next_status(run, 300) != -1) {
        }
        EXPECT_TRUE(settings_as_before(run));
        EXPECT_EQ(run.pty.seen.find("Gi=31;OK"), std::string::npos) << "echoed to the shell";
        end_run(run);
    }
}

// A job started behind the shell's must wait for the front before it makes
// the terminal raw: the shell in front still reads from it. Brought to the
// front, it takes the terminal and reads the key.
TEST(terminal_signals, a_run_started_behind_stops_until_it_is_brought_to_the_front) {
    const output_kind outputs[] = {output_terminal, output_redirected};
    for (output_kind output : outputs) {
        SCOPED_TRACE(output == output_terminal ? "terminal screen" : "headless key read");
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir, {output, 0, false}));
        int status = next_status(run, 10000);
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTOU) << status;
        while (next_status(run, 20) != -1) {
        }
        EXPECT_TRUE(settings_as_before(run));
        EXPECT_EQ(run.pty.seen.find(entered), std::string::npos);

        ASSERT_EQ(write(run.to_front, "f", 1), 1);
        status = next_status(run, 10000);
        EXPECT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
        ASSERT_TRUE(wait_for_raw(run, true));
        if (output == output_terminal) {
            EXPECT_TRUE(wait_for_picture(run));
        }
        ASSERT_EQ(write(run.pty.master(), "q", 1), 1);
        EXPECT_TRUE(exited_cleanly(next_status(run, 10000)));
        EXPECT_TRUE(settings_as_before(run));
        end_run(run);
    }
}

TEST(terminal_signals, the_headless_key_read_puts_its_terminal_back_on_a_signal) {
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        terminal_run run;
        ASSERT_TRUE(start_run(run, dir, {output_redirected}));
        ASSERT_TRUE(wait_for_raw(run, true));
        kill(run.program, signal_number);
        int status = next_status(run, 10000);
        EXPECT_TRUE(ended_by(status, signal_number)) << status;
        EXPECT_TRUE(settings_as_before(run));
        // Nothing was drawn on a terminal that only gave the key.
        EXPECT_EQ(run.pty.seen.find(entered), std::string::npos);
        end_run(run);
    }
}

} // namespace
