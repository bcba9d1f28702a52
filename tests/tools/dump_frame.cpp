// Runs GLYMMER headless on one font, in this process, and writes the frame it
// drew as a PPM image in the window's colours. The window test compares a
// screenshot with it.
//
//   dump_frame FONT OUT.ppm     (standard input ends the wait for the key)
#include <cstdio>
#include <string>
#include <vector>

#include "driver/glymmer.h"
#include "textgfx/display.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/screen.h"

namespace {

bool write_ppm(const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", screen_width, screen_height);
    std::vector<unsigned char> pixels;
    pixels.reserve(frame_buffer_bytes * 3);
    for (int i = 0; i < frame_buffer_bytes; ++i) {
        rgb_color colour = vga_palette_color(frame_buffer[i]);
        pixels.push_back(colour.red);
        pixels.push_back(colour.green);
        pixels.push_back(colour.blue);
    }
    bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dump_frame FONT OUT.ppm\n");
        return 2;
    }
    // The program upper-cases its argument in place, so it gets a copy.
    std::string program = "glymmer";
    std::string font = argv[1];
    char* run_argv[] = {program.data(), font.data(), nullptr};
    choose_display(display_headless);
    int status = run_glymmer(2, run_argv);
    if (status != 0) {
        std::fprintf(stderr, "dump_frame: glymmer ended with status %d\n", status);
        return status;
    }
    if (frame_buffer == nullptr || !write_ppm(argv[2])) {
        std::fprintf(stderr, "dump_frame: no frame to write to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
