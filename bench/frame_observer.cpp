// Times a program's first frame from outside it, through the X server: the
// microseconds from starting the program to the first change of a screen
// pixel on the middle row of the screen, where both glymmer's window and
// bench/min_window's, centred, cover the screen's middle.
//
// Usage: glymmer_frame_observer PROGRAM [ARG ...]
// Prints the microseconds, or "0" when no change came within ten seconds.
// Once the frame is seen the program is ended as a user would end it from
// outside: its standard input, a pipe, is closed (min_window takes that as
// its key) and it is sent SIGTERM (which glymmer's window takes as one).
// The screen is looked at every quarter millisecond, not in a busy loop, so
// that the observer takes little of the X server's time from the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned long unusual_colour = 0x3A7F1D;

long long now_us() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The middle row of the screen, one word a pixel.
std::vector<unsigned long> middle_row(Display* display, Window root, int width, int y) {
    std::vector<unsigned long> row(static_cast<std::size_t>(width));
    XImage* image =
        XGetImage(display, root, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = XGetPixel(image, x, 0);
        }
        XDestroyImage(image);
    }
    return row;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: glymmer_frame_observer PROGRAM [ARG ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "glymmer_frame_observer: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    int width = DisplayWidth(display, DefaultScreen(display));
    int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    // The screen is painted a colour that neither program draws, so that a
    // frame of any colour, black included, changes it. A window mapped
    // without a background of its own leaves the screen as it was, so the
    // change is the frame and not the window's mapping.
    XSetWindowBackground(display, root, unusual_colour);
    XClearWindow(display, root);
    XSync(display, False);
    std::vector<unsigned long> before = middle_row(display, root, width, y);

    int key[2];
    if (pipe(key) != 0) {
        return 2;
    }
    long long start = now_us();
    pid_t child = fork();
    if (child == 0) {
        dup2(key[0], STDIN_FILENO);
        close(key[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        close(key[1]);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    close(key[0]);

    long long shown = 0;
    const timespec pause = {0, 250000};
    while (now_us() - start < 10000000) {
        if (middle_row(display, root, width, y) != before) {
            shown = now_us();
            break;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = -1;
            break;
        }
        nanosleep(&pause, nullptr);
    }
    close(key[1]);
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    std::printf("%lld\n", shown > 0 ? shown - start : 0);
    return 0;
}
