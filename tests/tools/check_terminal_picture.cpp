// check_terminal_picture CAPTURE FRAME COLUMNS ROWS: reads the lines of a
// captured terminal of COLUMNS x ROWS cells (as `tmux capture-pane -p` prints
// them), decodes the exact braille picture centred on it, and compares every
// pixel with FRAME: either the 64,000 bytes of a 320x200 frame (index 0
// background, any other index ink) or a frame of any size as a binary PPM
// image (black background, any other colour ink).
// Exit status 0 when all agree and nothing lies outside the picture, 1 when
// they differ, 2 when the inputs cannot be used (a blank frame among them: it
// would match an empty screen).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cell_decoder.h"

namespace {

// The size of a frame given as raw bytes.
constexpr int raw_width = 320;
constexpr int raw_height = 200;

struct frame_ink {
    std::vector<std::uint8_t> ink; // one flag a pixel, 1 for ink
    int width = 0;
    int height = 0;
};

std::string read_whole(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The frame's ink from either form of the frame; empty when the bytes are
// neither.
frame_ink read_frame_ink(const std::string& bytes) {
    frame_ink frame;
    if (bytes.size() == static_cast<std::size_t>(raw_width * raw_height)) {
        for (char pixel : bytes) {
            frame.ink.push_back(pixel != 0);
        }
        frame.width = raw_width;
        frame.height = raw_height;
        return frame;
    }
    int image_width = 0;
    int image_height = 0;
    int max_value = 0;
    int header_bytes = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image_width, &image_height, &max_value,
                    &header_bytes) != 3 ||
        image_width < 1 || image_height < 1 || image_width > 4096 || image_height > 4096 ||
        max_value != 255) {
        return frame;
    }
    std::size_t at = static_cast<std::size_t>(header_bytes) + 1; // one whitespace byte
    std::size_t pixels = static_cast<std::size_t>(image_width) * image_height;
    if (bytes.size() != at + 3 * pixels) {
        return frame;
    }
    for (std::size_t i = 0; i < pixels; ++i, at += 3) {
        frame.ink.push_back(bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 0);
    }
    frame.width = image_width;
    frame.height = image_height;
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: check_terminal_picture CAPTURE FRAME COLUMNS ROWS\n");
        return 2;
    }
    bool capture_ok = false;
    bool frame_ok = false;
    std::string capture = read_whole(argv[1], capture_ok);
    std::string frame = read_whole(argv[2], frame_ok);
    int columns = std::atoi(argv[3]);
    int rows = std::atoi(argv[4]);
    frame_ink shown_frame = read_frame_ink(frame);
    if (!capture_ok || !frame_ok || shown_frame.ink.empty()) {
        std::fprintf(stderr,
                     "cannot read the capture, or the frame is neither %d bytes nor a "
                     "PPM image\n",
                     raw_width * raw_height);
        return 2;
    }
    int width = shown_frame.width;
    int height = shown_frame.height;
    // A cell holds 2x4 dots; the last cells of a frame of odd size are half
    // used.
    int cells_across = (width + 1) / 2;
    int cells_down = (height + 3) / 4;
    int ink = 0;
    for (std::uint8_t pixel : shown_frame.ink) {
        ink += pixel;
    }
    if (ink == 0) {
        std::fprintf(stderr, "the frame is blank, so there is nothing to compare\n");
        return 2;
    }
    if (columns < cells_across || rows < cells_down) {
        std::fprintf(stderr, "a %dx%d terminal is too small for the exact picture\n", columns,
                     rows);
        return 2;
    }

    cell_grid grid = make_cell_grid(columns, rows);
    if (!read_cell_lines(grid, capture)) {
        std::printf("the capture does not fit %dx%d cells of UTF-8\n", columns, rows);
        return 1;
    }
    int left = (columns - cells_across) / 2;
    int top = (rows - cells_down) / 2;
    std::vector<std::uint8_t> dots;
    if (!read_braille_dots(grid, left, top, cells_across, cells_down, dots)) {
        std::printf("a cell of the picture holds something other than braille or a space\n");
        return 1;
    }
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool expected = shown_frame.ink[static_cast<std::size_t>(y * width + x)] != 0;
            bool shown = dots[static_cast<std::size_t>(y * 2 * cells_across + x)] != 0;
            if (expected != shown && ++wrong <= 5) {
                std::printf("pixel (%d, %d): the frame has %s, the terminal %s\n", x, y,
                            expected ? "ink" : "background", shown ? "ink" : "background");
            }
        }
    }
    int outside = count_cells_outside(grid, left, top, cells_across, cells_down);
    if (wrong != 0 || outside != 0) {
        std::printf("%d of %d pixels differ; %d cells outside the picture are not blank\n", wrong,
                    width * height, outside);
        return 1;
    }
    std::printf("all %d pixels agree (%d of them ink)\n", width * height, ink);
    return 0;
}
