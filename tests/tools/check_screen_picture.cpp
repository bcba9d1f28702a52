// Checks a screenshot of a terminal showing the sheet in real pixels.
//
//   check_screen_picture shown SCREEN.ppm FRAME.ppm AREA BACKGROUND CURSOR
//   check_screen_picture cleared SCREEN.ppm AREA BACKGROUND CURSOR
//
// "shown": the sheet in AREA (WxH+X+Y, the text area less its bottom line) is
// the 320x200 FRAME at 4:3, as large as fits, centred, pixel for pixel, and the
// cursor is hidden. "cleared": AREA holds only the BACKGROUND and a cursor in
// the CURSOR colour (both #rrggbb). Exit status 0 when the check holds, 1 when
// it does not, 2 when the inputs cannot be used.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/screen_picture.h"

namespace {

bool read_image(const char* path, rgb_image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() || !read_ppm(bytes, image)) {
        std::fprintf(stderr, "check_screen_picture: %s is no binary PPM image\n", path);
        return false;
    }
    return true;
}

bool read_area_and_colors(char** arguments, pixel_rect& area, rgb_color& background,
                          rgb_color& cursor) {
    if (!parse_rect(arguments[0], area) || !parse_color(arguments[1], background) ||
        !parse_color(arguments[2], cursor)) {
        std::fprintf(stderr, "check_screen_picture: the area is WxH+X+Y, the colours #rrggbb\n");
        return false;
    }
    return true;
}

int report(const picture_verdict& verdict) {
    std::printf("%s\n", verdict.reason.c_str());
    return verdict.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    rgb_image screen;
    rgb_image frame;
    pixel_rect area;
    rgb_color background{};
    rgb_color cursor{};
    if (argc == 7 && std::strcmp(argv[1], "shown") == 0) {
        if (!read_image(argv[2], screen) || !read_image(argv[3], frame) ||
            !read_area_and_colors(argv + 4, area, background, cursor)) {
            return 2;
        }
        return report(check_shown_picture(screen, frame, area, background, cursor));
    }
    if (argc == 6 && std::strcmp(argv[1], "cleared") == 0) {
        if (!read_image(argv[2], screen) ||
            !read_area_and_colors(argv + 3, area, background, cursor)) {
            return 2;
        }
        return report(check_cleared_area(screen, area, background, cursor));
    }
    std::fprintf(stderr, "usage: check_screen_picture shown SCREEN.ppm FRAME.ppm AREA BACKGROUND "
                         "CURSOR\n"
                         "       check_screen_picture cleared SCREEN.ppm AREA BACKGROUND CURSOR\n");
    return 2;
}
