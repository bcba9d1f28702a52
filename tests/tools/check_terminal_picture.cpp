// check_terminal_picture CAPTURE FRAME COLUMNS ROWS: reads the lines of a
// captured terminal of COLUMNS x ROWS cells (as `tmux capture-pane -p` prints
// them), decodes the exact braille picture centred on it, and compares every
// pixel with FRAME: either the 64,000 bytes of a frame (index 0 background,
// any other index ink) or the frame as a binary PPM image (black background,
// any other colour ink).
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

constexpr int width = 320;
constexpr int height = 200;
constexpr int cells_across = width / 2;
constexpr int cells_down = height / 4;

std::string read_whole(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One flag a pixel, 1 for ink, from either form of the frame; empty when the
// bytes are neither.
std::vector<std::uint8_t> read_frame_ink(const std::string& bytes) {
    std::vector<std::uint8_t> ink;
    if (bytes.size() == static_cast<std::size_t>(width * height)) {
        for (char pixel : bytes) {
            ink.push_back(pixel != 0);
        }
        return ink;
    }
    int image_width = 0;
    int image_height = 0;
    int max_value = 0;
    int header_bytes = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image_width, &image_height, &max_value,
                    &header_bytes) != 3 ||
        image_width != width || image_height != height || max_value != 255) {
        return ink;
    }
    std::size_t at = static_cast<std::size_t>(header_bytes) + 1; // one whitespace byte
    if (bytes.size() != at + 3 * static_cast<std::size_t>(width * height)) {
        return ink;
    }
    for (int i = 0; i < width * height; ++i, at += 3) {
        ink.push_back(bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 0);
    }
    return ink;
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
    std::vector<std::uint8_t> frame_ink = read_frame_ink(frame);
    if (!capture_ok || !frame_ok || frame_ink.empty()) {
        std::fprintf(stderr,
                     "cannot read the capture, or the frame is neither %d bytes nor a "
                     "320x200 PPM image\n",
                     width * height);
        return 2;
    }
    int ink = 0;
    for (std::uint8_t pixel : frame_ink) {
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
            bool expected = frame_ink[static_cast<std::size_t>(y * width + x)] != 0;
            bool shown = dots[static_cast<std::size_t>(y * width + x)] != 0;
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
