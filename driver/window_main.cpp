// glymmer-window: the end of a run that shows a window. glymmer, linked
// static, replaces itself by exec with this program, linked dynamically so
// that it can open SDL, once the sheet is drawn. The arguments are the
// number of an open descriptor holding the 320x200 frame and, optionally, the
// window's title; the program shows
// it until a key, exactly as glymmer would in the same place (a window if one
// opens, else the terminal, else headless), and ends the run with status 0.
// A third argument "window", after the title, says the user named the
// window: then it is the window or a message and status 1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textgfx/display.h"
#include "textgfx/screen.h"

namespace {

std::uint8_t frame[frame_buffer_bytes];

bool read_frame(int descriptor) {
    std::size_t got = 0;
    while (got < sizeof frame) {
        ssize_t step = read(descriptor, frame + got, sizeof frame - got);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(step);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    // A third argument "window" says the user named the window.
    bool arguments_fit =
        argc == 2 || argc == 3 || (argc == 4 && std::strcmp(argv[3], "window") == 0);
    long descriptor = arguments_fit ? std::strtol(argv[1], &end, 10) : -1;
    if (!arguments_fit || end == argv[1] || *end != '\0' || descriptor < 0 ||
        !read_frame(static_cast<int>(descriptor))) {
        std::fprintf(stderr,
                     "glymmer-window: started by glymmer, with the descriptor of a frame\n");
        return 2;
    }
    close(static_cast<int>(descriptor));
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
