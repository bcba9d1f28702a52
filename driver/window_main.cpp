// glymmer-window: the end of a run that shows a window. glymmer, linked
// static, replaces itself by exec with this program, linked dynamically so
// that it can open SDL. The arguments are the frame's source and,
// optionally, the window's title; the program shows the 320x200 frame until
// a key, exactly as glymmer would in the same place (a window if one opens,
// else the terminal, else headless), and ends the run with status 0. A third
// argument "window", after the title, says the user named the window: then
// it is the window or a message and status 1.
//
// The source is the number of an open descriptor. Alone, it holds the whole
// frame (glymmer drew it first). As "FD:PID", it is a pipe that the frame
// will come through from process PID, a child of this one that is still
// converting the font: SDL is loaded and its video started meanwhile, and
// the window is opened only once the whole frame is in. When PID ends without
// a whole frame, it has told the user why; this program then ends as that
// process ended, and nothing is shown. A signal that ends a run, sent here
// meanwhile, goes on to PID, and this program then ends as PID ended by it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "textgfx/display.h"
#include "textgfx/screen.h"

namespace {

std::uint8_t frame[frame_buffer_bytes];
std::size_t frame_got = 0;

enum frame_state { frame_pending, frame_whole, frame_missing };

// Takes what the descriptor holds of the frame, waiting for it up to
// timeout_ms (-1: until it is whole or its writer is gone).
frame_state take_frame(int descriptor, int timeout_ms) {
    while (frame_got < sizeof frame) {
        pollfd source = {descriptor, POLLIN, 0};
        int ready = poll(&source, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return frame_pending;
        }
        ssize_t step =
            ready < 0 ? -1 : read(descriptor, frame + frame_got, sizeof frame - frame_got);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return frame_missing;
        }
        frame_got += static_cast<std::size_t>(step);
    }
    return frame_whole;
}

// This process is the run as its parent knows it, so a signal that ends a
// run, sent to it while the writer still makes the frame, is the writer's
// to act on: the writer puts what it holds in order (a file half written)
// and ends by it, where dying here first would have the kernel kill it
// outright. A signal ignored when the program started stays ignored.
constexpr int passed_on_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};
struct sigaction actions_before[std::size(passed_on_signals)];
volatile std::sig_atomic_t frame_writer = 0; // 0 once it is taken
volatile std::sig_atomic_t passed_on = 0;    // the signal passed on last

void pass_on(int signal_number) {
    int saved_errno = errno;
    passed_on = signal_number;
    if (frame_writer > 0) {
        kill(static_cast<pid_t>(frame_writer), signal_number);
    }
    errno = saved_errno;
}

void pass_on_ending_signals(pid_t writer) {
    frame_writer = writer;
    for (std::size_t i = 0; i < std::size(passed_on_signals); ++i) {
        sigaction(passed_on_signals[i], nullptr, &actions_before[i]);
        if (!(actions_before[i].sa_flags & SA_SIGINFO) && actions_before[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        sigfillset(&action.sa_mask);
        action.sa_handler = pass_on;
        // SDL loads meanwhile, and none of its calls is to see the signal.
        action.sa_flags = SA_RESTART;
        sigaction(passed_on_signals[i], &action, nullptr);
    }
}

void stop_passing_on() {
    for (std::size_t i = 0; i < std::size(passed_on_signals); ++i) {
        sigaction(passed_on_signals[i], &actions_before[i], nullptr);
    }
    frame_writer = 0;
}

void end_by_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The status of the writer of the frame, which ended without one or was
// passed an ending signal, as this process's own: its exit status, or the
// signal that ended it. A writer that ended otherwise although a signal was
// passed on to it (it had handed the frame over already) leaves this
// process to end by that signal.
int end_as(pid_t writer) {
    int status = 0;
    bool taken = true;
    while (waitpid(writer, &status, 0) < 0) {
        if (errno != EINTR) {
            taken = false;
            break;
        }
    }
    stop_passing_on();
    if (taken && WIFSIGNALED(status)) {
        end_by_signal(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    if (passed_on != 0) {
        end_by_signal(passed_on);
        return 128 + passed_on;
    }
    return taken && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The pipe the frame comes through.
int frame_source = -1;

bool frame_may_come() {
    return take_frame(frame_source, 0) != frame_missing;
}

// Loads SDL and starts its video while the frame is being made, looking
// between the steps whether its writer gave up, then waits for the frame.
// False when none came.
bool start_before_frame() {
    return frame_may_come() && prepare_sdl_window(frame_may_come) &&
           take_frame(frame_source, -1) == frame_whole;
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    // A third argument "window" says the user named the window.
    bool arguments_fit =
        argc == 2 || argc == 3 || (argc == 4 && std::strcmp(argv[3], "window") == 0);
    long descriptor = arguments_fit ? std::strtol(argv[1], &end, 10) : -1;
    long writer = 0;
    if (end != nullptr && end != argv[1] && *end == ':') {
        char* source = end + 1;
        writer = std::strtol(source, &end, 10);
        if (end == source || writer <= 0) {
            descriptor = -1;
        }
    }
    if (!arguments_fit || end == argv[1] || *end != '\0' || descriptor < 0) {
        std::fprintf(stderr,
                     "glymmer-window: started by glymmer, with the descriptor of a frame\n");
        return 2;
    }
    int source = static_cast<int>(descriptor);
    frame_source = source;
    if (writer > 0) {
        pass_on_ending_signals(static_cast<pid_t>(writer));
        if (!start_before_frame() || passed_on != 0) {
            abandon_sdl_window();
            return end_as(static_cast<pid_t>(writer));
        }
        // The writer ends as soon as the frame is out; it is taken now, so
        // that it does not linger beside the window.
        while (waitpid(static_cast<pid_t>(writer), nullptr, 0) < 0 && errno == EINTR) {
        }
        stop_passing_on();
        // A signal passed on just before the writer ended found nobody to
        // act on it: it ends the run here, before any window.
        if (passed_on != 0) {
            abandon_sdl_window();
            end_by_signal(passed_on);
            return 128 + passed_on;
        }
    } else if (take_frame(source, -1) != frame_whole) {
        std::fprintf(stderr,
                     "glymmer-window: started by glymmer, with the descriptor of a frame\n");
        return 2;
    }
    close(source);
    if (argc >= 3) {
        set_display_title(argv[2]);
    }
    use_sdl_window();
    if (argc == 4) {
        choose_display(display_window);
    }
    if (!display_open(frame)) {
        std::fprintf(stderr, "glymmer: no window can be shown here: SDL2 could not open one\n");
        return 1;
    }
    display_wait_for_key();
    display_close();
    return 0;
}
