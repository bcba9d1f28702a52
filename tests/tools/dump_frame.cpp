// dump_frame FONT OUT: runs the whole program in this process on the headless
// screen and writes the 64,000 bytes of the frame it drew to OUT, so that the
// end-to-end tests can compare what a real screen showed with it. temp.wfn
// lands in the current directory; the key is read from standard input.
#include <cstdio>

#include "driver/glymmer.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dump_frame FONT OUT\n");
        return 2;
    }
    choose_display(display_headless);
    char program[] = "glymmer";
    char* run_argv[] = {program, argv[1], nullptr};
    int status = run_glymmer(2, run_argv);
    std::fflush(stdout);
    if (status != 0 || frame_buffer == nullptr) {
        std::fprintf(stderr, "dump_frame: the run ended with status %d and %s frame\n", status,
                     frame_buffer == nullptr ? "no" : "a");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr ||
        std::fwrite(frame_buffer, 1, frame_buffer_bytes, out) !=
            static_cast<std::size_t>(frame_buffer_bytes) ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "dump_frame: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
