// The window backend in this process, on SDL's offscreen driver where a test
// names it, and its refusal where no display can be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "textgfx/display/backends.h"
#include "textgfx/screen.h"

namespace {

// Sets the display variables for one test and puts them back after it.
class display_environment {
  public:
    display_environment(const char* video_driver, const char* display,
                        const char* wayland_display = nullptr) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (video_driver != nullptr) {
            setenv("SDL_VIDEODRIVER", video_driver, 1);
        }
        if (display != nullptr) {
            setenv("DISPLAY", display, 1);
        }
        if (wayland_display != nullptr) {
            setenv("WAYLAND_DISPLAY", wayland_display, 1);
        }
    }
    ~display_environment() {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i]) {
                setenv(names[i], saved[i]->c_str(), 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }
    display_environment(const display_environment&) = delete;
    display_environment& operator=(const display_environment&) = delete;

  private:
    static constexpr const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<std::string>> saved;
};

// Standard input replaced by a pipe holding these bytes, its write end kept
// open unless the case closes it; put back afterwards.
class piped_input {
  public:
    explicit piped_input(const std::string& bytes, bool at_end) {
        saved_input = dup(STDIN_FILENO);
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        write_end = ends[1];
        if (at_end) {
            close(write_end);
            write_end = -1;
        }
    }
    ~piped_input() {
        dup2(saved_input, STDIN_FILENO);
        close(saved_input);
        if (write_end >= 0) {
            close(write_end);
        }
    }
    piped_input(const piped_input&) = delete;
    piped_input& operator=(const piped_input&) = delete;

  private:
    int saved_input = -1;
    int write_end = -1;
};

std::uint8_t test_frame[frame_buffer_bytes];

// Exit statuses of a window child that went wrong; no case expects these
// as key codes.
constexpr int child_no_window = 250;
constexpr int child_handler_kept = 251;
constexpr int child_no_timer = 252;
constexpr int child_ended_early = 253;

// Runs the window steps in a child process and returns its exit status, so
// that SDL and the display libraries never load into the test process (and
// their allocations at exit do not count as its leaks).
template <typename steps> int run_in_child(steps run) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        _exit(run());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(window, does_not_open_without_any_display) {
    display_environment environment(nullptr, nullptr);
    EXPECT_EQ(run_in_child([] { return window_open(test_frame) ? 1 : 0; }), 0);
}

TEST(window, does_not_count_a_fallback_driver_as_a_display) {
    // Both variables name no server, so neither x11 nor wayland starts, and
    // SDL falls back to its offscreen driver, which shows nothing.
    display_environment environment(nullptr, ":no-such-display", "no-such-wayland-display");
    EXPECT_EQ(run_in_child([] { return window_open(test_frame) ? 1 : 0; }), 0);
}

// Standard input plays no part in the window's wait: a byte stays unread and
// the input's end (a launcher's /dev/null) ends nothing. A SIGTERM from a
// timer ends the wait; the timer still running afterwards would mean that
// something else ended it first.
TEST(window, redirected_input_leaves_the_wait_to_the_window) {
    struct input_case {
        const char* name;
        std::string bytes;
        bool at_end;
        int left_unread; // the byte still there after the wait, or 0 for the end
    };
    const input_case cases[] = {
        {"a byte", "k", false, 'k'},
        {"a high byte", "\xe9", false, 0xe9},
        {"the end of input", "", true, 0},
    };
    display_environment environment("offscreen", nullptr);
    for (const input_case& c : cases) {
        SCOPED_TRACE(c.name);
        piped_input input(c.bytes, c.at_end);
        int status = run_in_child([] {
            if (!window_open(test_frame)) {
                return child_no_window;
            }
            sigevent event;
            std::memset(&event, 0, sizeof event);
            event.sigev_notify = SIGEV_SIGNAL;
            event.sigev_signo = SIGTERM;
            timer_t timer;
            itimerspec delay = {{0, 0}, {0, 300 * 1000 * 1000}};
            if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 ||
                timer_settime(timer, 0, &delay, nullptr) != 0) {
                return child_no_timer;
            }
            int code = window_wait_for_key();
            window_close();
            itimerspec left;
            timer_gettime(timer, &left);
            if (left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0 || code != 0) {
                return child_ended_early;
            }
            unsigned char byte = 0;
            return read(STDIN_FILENO, &byte, 1) == 1 ? int{byte} : 0;
        });
        EXPECT_EQ(status, c.left_unread);
    }
}

TEST(window, a_stop_signal_ends_the_wait_and_leaves_the_process_alone) {
    display_environment environment("offscreen", nullptr);
    for (int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop == SIGTERM ? "SIGTERM" : "SIGINT");
        // Input that never arrives, so that only the signal can end the wait.
        piped_input input("", false);
        int status = run_in_child([stop] {
            struct sigaction before;
            sigaction(stop, nullptr, &before);
            if (!window_open(test_frame)) {
                return child_no_window;
            }
            raise(stop);
            int code = window_wait_for_key();
            window_close();
            struct sigaction after;
            sigaction(stop, nullptr, &after);
            return after.sa_handler == before.sa_handler ? code : child_handler_kept;
        });
        EXPECT_EQ(status, 0);
    }
}

namespace {

// The names in a directory other than these two.
std::vector<std::string> other_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        if (name != "font.001" && name != "temp.wfn") {
            names.push_back(name);
        }
    }
    return names;
}

// Whether the signal waits, held, in the process.
bool signal_pending(pid_t pid, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ULL << (signal_number - 1))) {
                return true;
            }
        }
    }
    return false;
}

// Whether the process has mapped SDL's library, waiting for it up to ten
// seconds: the window program loads it as soon as it has started.
bool loads_sdl(pid_t pid) {
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            if (line.find("libSDL2") != std::string::npos) {
                return true;
            }
        }
        usleep(10000);
    }
    return false;
}

} // namespace

namespace {

// The status of a child that may not trace itself.
constexpr int untraceable = 126;

// Runs the program on a font with SDL's dummy driver named, and sends the
// signal to the window program at the first system call stop of the
// converting child at which the converted font lies under a temporary name.
void signal_during_conversion(int signal_number) {
    temp_dir dir;
    write_file(dir / "font.001", read_file(source_dir() / "samples" / "sample.fnt"));
    std::fflush(nullptr);
    pid_t run = fork();
    if (run == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir.path().c_str()) != 0) {
            _exit(127);
        }
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        for (int each = 1; each < NSIG; ++each) {
            std::signal(each, SIG_DFL);
        }
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(untraceable);
        }
        execl(GLYMMER_BINARY, GLYMMER_BINARY, "font.001", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(run, 0);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    if (WIFEXITED(status) && WEXITSTATUS(status) == untraceable) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    ptrace(PTRACE_SETOPTIONS, run, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, run, nullptr, nullptr);

    pid_t converter = -1;
    bool signal_sent = false;
    bool run_ended = false;
    int run_status = 0;
    for (;;) {
        pid_t stopped = waitpid(-1, &status, __WALL);
        if (stopped < 0) {
            break;
        }
        if (stopped == run) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                run_ended = true;
                run_status = status;
                continue;
            }
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_FORK << 8))) {
                unsigned long child = 0;
                ptrace(PTRACE_GETEVENTMSG, run, nullptr, &child);
                converter = static_cast<pid_t>(child);
                // The window program goes on untraced.
                ptrace(PTRACE_DETACH, run, nullptr, nullptr);
                continue;
            }
            int pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            ptrace(PTRACE_CONT, run, nullptr, pass);
            continue;
        }
        if (stopped != converter) {
            continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            converter = -1;
            if (!signal_sent) {
                // The frame is in, and the window would wait for a key.
                kill(run, SIGKILL);
            }
            continue;
        }
        int pass = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            if (!signal_sent && !other_names(dir.path()).empty()) {
                bool started = loads_sdl(run);
                EXPECT_TRUE(started) << "the window program did not start";
                kill(run, started ? signal_number : SIGKILL);
                signal_sent = true;
                // The converter stays where it is until the signal has had
                // its effect: the window program gone, or the signal waiting
                // in the converter until its temporary is in order.
                for (int tries = 0; tries < 1000 && !run_ended; ++tries) {
                    if (waitpid(run, &run_status, WNOHANG) == run) {
                        run_ended = true;
                    } else if (signal_pending(converter, signal_number)) {
                        break;
                    } else {
                        usleep(10000);
                    }
                }
            }
        } else if (WSTOPSIG(status) != SIGSTOP) {
            pass = WSTOPSIG(status); // a real signal, delivered
        }
        ptrace(PTRACE_SYSCALL, converter, nullptr, pass);
    }
    ASSERT_TRUE(signal_sent) << "the converted font never had a temporary name";
    ASSERT_TRUE(run_ended);
    EXPECT_TRUE(WIFSIGNALED(run_status) && WTERMSIG(run_status) == signal_number) << run_status;
    EXPECT_EQ(other_names(dir.path()), std::vector<std::string>{}) << "a temporary was left";
}

} // namespace

// A run that may show a window becomes the window program early, and a child
// of it converts the font meanwhile. The window program is the run as the
// shell knows it: an ending signal sent to it while the converted font lies under a
// temporary name must end the run as it ends one without a window, with the
// temporary put in order, and not have the converting child killed outright
// with the temporary left behind. The child is traced, so that it can be held
// at the moment the temporary has its name.
TEST(window_program, an_ending_signal_during_the_conversion_leaves_no_temporary) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal_number));
        signal_during_conversion(signal_number);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
    }
}
