// Shows a test frame of any size through the display door, as the program
// shows its sheet, and writes the frame as a PPM image in the VGA colours for
// the end-to-end tests to compare a screenshot with.
//
//   show_frame WIDTH HEIGHT OUT.ppm
//
// The frame is a pattern of fifteen colours, black among them (the braille
// picture's background), in which neighbours differ and rows and columns
// shift against each other, with a one-pixel frame of white round it, so
// that a pixel out of place, a row or column left out or repeated, or an edge
// cut off shows. The screen is chosen as for the sheet
// (a window, the terminal, headless), the window titled "GLYMMER: frame
// WIDTHxHEIGHT". Built beside glymmer-window, so that the window goes
// through the window program as the program's does. Ends with status 0
// after the key, 1 when no screen showed the frame, 2 on bad arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textgfx/display.h"
#include "textgfx/display/vga_palette.h"

namespace {

constexpr int largest_side = 4096;

// Colours far apart, so that a shown pixel is told from its neighbours even
// where a terminal rounds colours: fifteen of the sixteen of the EGA palette.
std::uint8_t pattern_index(int x, int y, int width, int height) {
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
        return 15;
    }
    return static_cast<std::uint8_t>((x * 3 + y * 5 + (x / 7) * (y / 5)) % 15);
}

bool write_ppm(const char* path, const std::vector<std::uint8_t>& pixels, int width, int height) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint8_t index : pixels) {
        rgb_color colour = vga_palette_color(index);
        rgb.push_back(colour.red);
        rgb.push_back(colour.green);
        rgb.push_back(colour.blue);
    }
    bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    return std::fclose(out) == 0 && written;
}

int read_side(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= largest_side
               ? static_cast<int>(value)
               : 0;
}

} // namespace

int main(int argc, char** argv) {
    int width = argc == 4 ? read_side(argv[1]) : 0;
    int height = argc == 4 ? read_side(argv[2]) : 0;
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "usage: show_frame WIDTH HEIGHT OUT.ppm (sides 1 to %d)\n",
                     largest_side);
        return 2;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y) * width + x] = pattern_index(x, y, width, height);
        }
    }
    if (!write_ppm(argv[3], pixels, width, height)) {
        std::fprintf(stderr, "show_frame: %s could not be written\n", argv[3]);
        return 1;
    }
    // A line on the main screen, as the program's banner, which the
    // terminal tests find the cursor under after the run.
    std::printf("show_frame: a frame of %dx%d\n", width, height);
    std::string title = "GLYMMER: frame " + std::to_string(width) + "x" + std::to_string(height);
    set_display_title(title.c_str());
    if (!display_open({pixels.data(), width, height})) {
        return 1;
    }
    int key = display_wait_for_key();
    display_close();
    return key < 0 ? 1 : 0;
}
