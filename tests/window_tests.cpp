// The window backend in this process, on SDL's offscreen driver where a test
// names it, and its refusal where no display can be.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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

std::uint8_t test_pixels[frame_buffer_bytes];
const frame_view test_frame = {test_pixels, screen_width, screen_height};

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
    EXPECT_EQ(run_in_child([] { return window_open(test_frame, false) ? 1 : 0; }), 0);
}

TEST(window, does_not_count_a_fallback_driver_as_a_display) {
    // Both variables name no server, so neither x11 nor wayland starts, and
    // SDL falls back to its offscreen driver, which shows nothing.
    display_environment environment(nullptr, ":no-such-display", "no-such-wayland-display");
    EXPECT_EQ(run_in_child([] { return window_open(test_frame, false) ? 1 : 0; }), 0);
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
            if (!window_open(test_frame, false)) {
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
    // The screen's frame, and frames of other sizes: one smaller and odd,
    // one larger than the offscreen desktop.
    static std::uint8_t other_pixels[1000 * 800];
    const frame_view frames[] = {test_frame, {other_pixels, 37, 23}, {other_pixels, 1000, 800}};
    for (const frame_view& frame : frames) {
        for (int stop : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height) + ", " +
                         (stop == SIGTERM ? "SIGTERM" : "SIGINT"));
            // Input that never arrives, so that only the signal can end the wait.
            piped_input input("", false);
            int status = run_in_child([stop, frame] {
                struct sigaction before;
                sigaction(stop, nullptr, &before);
                if (!window_open(frame, false)) {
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
}
