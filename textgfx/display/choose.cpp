// Chooses the backend behind the display door: a window where one opens, the
// terminal where standard output is one that TERM names (and not as "dumb"),
// and otherwise the frame in memory. Which window there is, the hand-over to
// the window program or SDL's, the program's link chose.
#include "textgfx/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textgfx/display/backends.h"

namespace {

display_backend chosen_backend = display_auto;
display_backend open_backend = display_headless;
// Set when no screen could show the frame although the program left the
// choice open; a user may not know why nothing appeared.
bool shown_nowhere = false;
// The frame the open screen shows, for a fallback after the window.
frame_view open_frame = {nullptr, 0, 0};
bool input_spent = false;
bool run_failed = false;

bool open_backend_for(display_backend backend, frame_view frame) {
    switch (backend) {
    case display_window:
        return window_open(frame, chosen_backend == display_window);
    case display_terminal:
        return terminal_open(frame, input_spent);
    case display_headless:
        headless_open(frame);
        return true;
    case display_auto:
        break;
    }
    return false;
}

// Tells the user that the sheet was shown nowhere, and how to see it. A
// plain string goes out in one write; printf would first format it into a
// buffer of 8 KiB on the stack, pages that a headless run otherwise never
// touches.
void report_shown_nowhere() {
    std::fputs("glymmer: no display or terminal to show the sheet on; "
               "--png FILE FONT saves it as a picture\n",
               stderr);
}

// True when standard output is a terminal that TERM names, other than "dumb":
// one that the terminal screen can draw on.
bool terminal_can_show() {
    const char* type = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && type != nullptr && type[0] != '\0' &&
           std::strcmp(type, "dumb") != 0;
}

// What display_auto shows where no window is: the terminal, else headless,
// noted so that the user is told.
void open_without_window(frame_view frame) {
    if (terminal_can_show() && open_backend_for(display_terminal, frame)) {
        open_backend = display_terminal;
        return;
    }
    shown_nowhere = true;
    open_backend_for(display_headless, frame);
    open_backend = display_headless;
}

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

// Without a display server to talk to, only a driver named in SDL_VIDEODRIVER
// could start; telling so here spares loading SDL, or starting the window
// program, at all.
bool window_display_possible() {
    return is_set("SDL_VIDEODRIVER") || is_set("DISPLAY") || is_set("WAYLAND_DISPLAY");
}

void choose_display(display_backend backend) {
    chosen_backend = backend;
}

void set_display_input_spent(bool spent) {
    input_spent = spent;
}

bool display_input_spent() {
    return input_spent;
}

void set_display_run_failed(bool failed) {
    run_failed = failed;
}

bool display_run_failed() {
    return run_failed;
}

display_backend current_display() {
    return open_backend;
}

bool display_open(frame_view frame) {
    shown_nowhere = false;
    open_frame = frame;
    if (chosen_backend == display_auto) {
        if (open_backend_for(display_window, frame)) {
            open_backend = display_window;
        } else {
            open_without_window(frame);
        }
        return true;
    }
    // A screen the user named is that screen or none.
    if (!open_backend_for(chosen_backend, frame)) {
        return false;
    }
    open_backend = chosen_backend;
    return true;
}

int display_wait_for_key() {
    switch (open_backend) {
    case display_window: {
        int key = window_wait_for_key();
        if (key >= 0) {
            return key;
        }
        // The window could not be shown after all.
        window_close();
        if (chosen_backend == display_window) {
            open_backend = display_headless;
            return -1;
        }
        open_without_window(open_frame);
        return display_wait_for_key();
    }
    case display_terminal:
        return terminal_wait_for_key();
    case display_headless:
    case display_auto:
        break;
    }
    if (shown_nowhere) {
        report_shown_nowhere();
    }
    return headless_wait_for_key();
}

void display_close() {
    switch (open_backend) {
    case display_window:
        window_close();
        break;
    case display_terminal:
        terminal_close();
        break;
    case display_headless:
    case display_auto:
        headless_close();
        break;
    }
}
