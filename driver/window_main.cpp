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
// process ended, and nothing is shown.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The status of the writer of the frame, which ended without one, as this
// process's own: its exit status, or the signal that ended it.
int end_as(pid_t writer) {
    int status = 0;
    while (waitpid(writer, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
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
        if (!start_before_frame()) {
            abandon_sdl_window();
            return end_as(static_cast<pid_t>(writer));
        }
        // The writer ends as soon as the frame is out; it is taken now, so
        // that it does not linger beside the window.
        while (waitpid(static_cast<pid_t>(writer), nullptr, 0) < 0 && errno == EINTR) {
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
