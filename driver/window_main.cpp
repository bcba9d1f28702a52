// glymmer-window: the end of a run that shows a window. glymmer, linked
// static, draws its frame and then replaces itself by exec with this
// program, linked dynamically so that it can open SDL. The arguments are the
// number of an open descriptor that holds the frame (textgfx/display/
// frame_file.h) and, optionally, the window's title; the program shows the
// frame until a key, exactly as glymmer would in the same place (a window if
// one opens, else the terminal, else headless), and ends the run with status
// 0. After the title, the argument "window" says the user named the window:
// then it is the window or a message and status 1; and "input-spent" (after
// "window" where both are given) that standard input was read to its end for
// the picture, so that a screen taking over from the window does not count
// its end as a key.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textgfx/display.h"
#include "textgfx/display/frame_file.h"

namespace {

int refuse_arguments() {
    std::fprintf(stderr, "glymmer-window: started by glymmer, with the descriptor of a frame\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool only_window = argc >= 4 && std::strcmp(argv[3], "window") == 0;
    int spent_at = only_window ? 4 : 3;
    bool input_spent = argc > spent_at && std::strcmp(argv[spent_at], "input-spent") == 0;
    // The descriptor alone, or with the title and the words that follow it.
    bool arguments_fit = argc == 2 || (argc >= 3 && argc == spent_at + (input_spent ? 1 : 0));
    if (!arguments_fit) {
        return refuse_arguments();
    }
    char* end = nullptr;
    long descriptor = std::strtol(argv[1], &end, 10);
    frame_pixels frame;
    if (end == argv[1] || *end != '\0' || descriptor < 0 || descriptor > INT_MAX ||
        !read_frame_file(static_cast<int>(descriptor), frame)) {
        return refuse_arguments();
    }
    close(static_cast<int>(descriptor));
    if (argc >= 3) {
        set_display_title(argv[2]);
    }
    if (only_window) {
        choose_display(display_window);
    }
    set_display_input_spent(input_spent);
    if (!display_open({frame.pixels.data(), frame.width, frame.height})) {
        std::fprintf(stderr, "glymmer: no window can be shown here: SDL2 could not open one\n");
        return 1;
    }
    display_wait_for_key();
    display_close();
    return 0;
}
