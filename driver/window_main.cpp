// glymmer-window: the end of a run that shows a window. glymmer, linked
// static, draws its frame and then replaces itself by exec with this
// program, linked dynamically so that it can open SDL. The arguments are the
// number of an open descriptor that holds the frame (textgfx/display/
// frame_file.h) and, optionally, the window's title; the program shows the
// frame until a key, exactly as glymmer would in the same place (a window if
// one opens, else the terminal, else headless), and ends the run with status
// 0. A third argument "window", after the title, says the user named the
// window: then it is the window or a message and status 1.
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
    // A third argument "window" says the user named the window.
    bool arguments_fit =
        argc == 2 || argc == 3 || (argc == 4 && std::strcmp(argv[3], "window") == 0);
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
    if (argc == 4) {
        choose_display(display_window);
    }
    if (!display_open({frame.pixels.data(), frame.width, frame.height})) {
        std::fprintf(stderr, "glymmer: no window can be shown here: SDL2 could not open one\n");
        return 1;
    }
    display_wait_for_key();
    display_close();
    return 0;
}
