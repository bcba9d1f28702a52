// Runs a command while it watches the X server for windows being mapped, to
// tell whether a run showed a window at all, however briefly. A mapped window
// ends the command as a user would from outside, by SIGTERM, so that a run
// that does show one need not wait for a key.
//
//   watch_windows REPORT COMMAND [ARG ...]      (the display from DISPLAY)
//
// Writes "mapped N" to the file REPORT, N the windows mapped while the
// command ran, and ends with the command's status (128 + N for signal N).
// A command still running after 20 seconds is killed.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

int count_maps(Display* display) {
    int mapped = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            ++mapped;
        }
    }
    return mapped;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: watch_windows REPORT COMMAND [ARG ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "watch_windows: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int mapped = 0;
    int status = 0;
    bool ended = false;
    bool ended_by_us = false;
    for (int waited_ms = 0; !ended; waited_ms += 10) {
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
        int seen = count_maps(display);
        mapped += seen;
        if (seen > 0 && !ended_by_us) {
            kill(child, SIGTERM);
            ended_by_us = true;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
        } else if (waited_ms > 20000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ended = true;
        }
    }
    // Whatever the server did for the command before it ended is in by now.
    XSync(display, False);
    mapped += count_maps(display);
    XCloseDisplay(display);
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) {
        return 2;
    }
    std::fprintf(report, "mapped %d\n", mapped);
    std::fclose(report);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
