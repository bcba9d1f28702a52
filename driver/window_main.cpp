// glymmer-window: the end of a run that shows a window. glymmer, linked
// static, draws its frame and then replaces itself by exec with this
// program, linked dynamically so that it can open SDL. The arguments are the
// number of an open descriptor that holds the frame (textgfx/display/
// frame_file.h) and, optionally, the window's title; the program shows the
// frame until a key, exactly as glymmer would in the same place (a window if
// one opens, else the terminal, else headless), and ends the run with status
// 0. After the title come, in this order, any of these words: "window", the
// user named the window: then it is the window or a message and status 1;
// "input-spent", standard input was read to its end for the picture, so
// that a screen taking over from the window does not count its end as a key;
// "failed", the run has failed already and ends with status 1 after the key.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textgfx/display.h"
#include "textgfx/display/frame_file.h"

namespace {

// The words that may follow the title, in their order.
enum argument_word { word_window, word_input_spent, word_failed, word_count };
constexpr const char* argument_words[word_count] = {"window", "input-spent", "failed"};

int refuse_arguments() {
    std::fprintf(stderr, "glymmer-window: started by glymmer, with the descriptor of a frame\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Each word at most once, in its order.
    bool given[word_count] = {false, false, false};
    int word = 0;
    for (int i = 3; i < argc; ++i) {
        while (word < word_count && std::strcmp(argv[i], argument_words[word]) != 0) {
            ++word;
        }
        if (word == word_count) {
            return refuse_arguments();
        }
        given[word++] = true;
    }
    if (argc < 2) {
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
    if (given[word_window]) {
        choose_display(display_window);
    }
    set_display_input_spent(given[word_input_spent]);
    set_display_run_failed(given[word_failed]);
    if (!display_open({frame.pixels.data(), frame.width, frame.height})) {
        std::fprintf(stderr, "glymmer: no window can be shown here: SDL2 could not open one\n");
        return 1;
    }
    display_wait_for_key();
    display_close();
    return given[word_failed] ? 1 : 0;
}
