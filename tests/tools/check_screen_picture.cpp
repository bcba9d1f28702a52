// Checks a screenshot of a terminal showing the sheet in real pixels.
//
//   check_screen_picture shown SCREEN.ppm FRAME.ppm AREA BLANK CURSOR
//   check_screen_picture cleared SCREEN.ppm AREA BLANK CURSOR
//
// "shown": the picture in AREA (WxH+X+Y, the text area less its bottom line)
// is FRAME (the 320x200 sheet at 4:3, or a frame of any size in the game's
// pixel shape), as large as fits, centred, pixel for pixel, with
// only the BLANK colours (the empty terminal's, #rrggbb,#rrggbb...) around it,
// and the cursor is hidden. "cleared": AREA holds only the BLANK colours and a
// cursor in the CURSOR colour (#rrggbb). Exit status 0 when the check holds, 1 when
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
    if (!in.is_open() || !read_ppm(bytes, image)) {
        std::fprintf(stderr, "check_screen_picture: %s is no binary PPM image\n", path);
        return false;
    }
    return true;
}

bool read_area_and_colors(char** arguments, pixel_rect& area, std::vector<rgb_color>& blank,
                          rgb_color& cursor) {
    if (!parse_rect(arguments[0], area) || !parse_colors(arguments[1], blank) ||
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
    std::vector<rgb_color> blank;
    rgb_color cursor{};
    if (argc == 7 && std::strcmp(argv[1], "shown") == 0) {
        if (!read_image(argv[2], screen) || !read_image(argv[3], frame) ||
            !read_area_and_colors(argv + 4, area, blank, cursor)) {
            return 2;
        }
        return report(check_shown_picture(screen, frame, area, blank, cursor));
    }
    if (argc == 6 && std::strcmp(argv[1], "cleared") == 0) {
        if (!read_image(argv[2], screen) || !read_area_and_colors(argv + 3, area, blank, cursor)) {
            return 2;
        }
        return report(check_cleared_area(screen, area, blank, cursor));
    }
    std::fprintf(stderr, "usage: check_screen_picture shown SCREEN.ppm FRAME.ppm AREA BLANK "
                         "CURSOR\n"
                         "       check_screen_picture cleared SCREEN.ppm AREA BLANK CURSOR\n");
    return 2;
}
