// Chooses the backend behind the display door: a window where one opens, the
// terminal where standard output is one, and otherwise the frame in memory.
#include "textgfx/display.h"

#include <unistd.h>

#include "textgfx/display/backends.h"

namespace {

display_backend chosen_backend = display_auto;
display_backend open_backend = display_headless;

bool open_backend_for(display_backend backend, const std::uint8_t* frame) {
    switch (backend) {
    case display_window:
        return window_open_call != nullptr && window_open_call(frame);
    case display_terminal:
        return terminal_open(frame);
    case display_headless:
        headless_open(frame);
        return true;
    case display_auto:
        break;
    }
    return false;
}

} // namespace

bool (*window_open_call)(const std::uint8_t*) = nullptr;
int (*window_wait_for_key_call)() = nullptr;
void (*window_close_call)() = nullptr;

void choose_display(display_backend backend) {
    chosen_backend = backend;
}

display_backend current_display() {
    return open_backend;
}

void display_open(const std::uint8_t* frame) {
    if (chosen_backend == display_auto) {
        if (open_backend_for(display_window, frame)) {
            open_backend = display_window;
            return;
        }
        if (isatty(STDOUT_FILENO) && open_backend_for(display_terminal, frame)) {
            open_backend = display_terminal;
            return;
        }
    } else if (chosen_backend != display_headless && open_backend_for(chosen_backend, frame)) {
        open_backend = chosen_backend;
        return;
    }
    open_backend_for(display_headless, frame);
    open_backend = display_headless;
}

int display_wait_for_key() {
    switch (open_backend) {
    case display_window:
        return window_wait_for_key_call();
    case display_terminal:
        return terminal_wait_for_key();
    case display_headless:
    case display_auto:
        break;
    }
    return headless_wait_for_key();
}

void display_close() {
    switch (open_backend) {
    case display_window:
        window_close_call();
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
