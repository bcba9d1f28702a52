// The window's geometry, kept apart from SDL so the tests can check it.
#include "textgfx/display/window_fit.h"

#include <algorithm>

#include "textgfx/frame_view.h"
#include "textgfx/screen.h"

namespace {

// The largest whole scale whose picture fits room_x by room_y; 0 where not
// even the frame's own size does.
int largest_scale(frame_size frame, int room_x, int room_y) {
    if (room_x <= 0 || room_y <= 0) {
        return 0;
    }
    return std::min(room_x, picture_width_within(frame, room_y)) / frame.width;
}

} // namespace

pixel_rect fit_window(frame_size frame, pixel_rect usable, window_borders borders) {
    int room_x = usable.width - borders.left - borders.right;
    int room_y = usable.height - borders.top - borders.bottom;
    int scale = largest_scale(frame, room_x, room_y);
    bool small_frame = frame.width <= screen_width && frame.height <= screen_height;
    pixel_rect window;
    if (small_frame && scale < smallest_window_scale) {
        scale = smallest_window_scale;
    }
    if (scale > 0) {
        window.width = frame.width * scale;
        window.height = picture_height_for(frame, window.width);
    } else {
        pixel_rect picture = fit_picture(frame, room_x, room_y);
        window.width = picture.width;
        window.height = picture.height;
    }
    window.x = usable.x + borders.left + (room_x - window.width) / 2;
    window.y = usable.y + borders.top + (room_y - window.height) / 2;
    return window;
}

pixel_rect fit_picture(frame_size frame, int width, int height) {
    // The picture's shape as whole numbers: W * 5 across, H * 6 down.
    long shape_x = static_cast<long>(frame.width) * vga_pixel_aspect_width;
    long shape_y = static_cast<long>(frame.height) * vga_pixel_aspect_height;
    pixel_rect picture;
    if (width * shape_y > height * shape_x) {
        picture.height = height;
        picture.width = static_cast<int>(height * shape_x / shape_y);
        // A window made for the frame at a whole multiple has its height
        // rounded down (fit_window), so the exact shape falls short of the
        // multiple by a fraction of a column: the multiple is taken, with
        // that rounded height, so that every column stays as wide as the
        // others and none is left out.
        int whole = (picture.width + frame.width - 1) / frame.width * frame.width;
        if (whole <= width && picture_height_for(frame, whole) <= height) {
            picture.width = whole;
            picture.height = picture_height_for(frame, whole);
        }
    } else {
        picture.width = width;
        picture.height = static_cast<int>(width * shape_y / shape_x);
    }
    picture.x = (width - picture.width) / 2;
    picture.y = (height - picture.height) / 2;
    return picture;
}
