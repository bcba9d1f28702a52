// The window's geometry, kept apart from SDL so the tests can check it.
#include "textgfx/display/window_fit.h"

pixel_rect fit_window(pixel_rect usable, window_borders borders) {
    int room_x = usable.width - borders.left - borders.right;
    int room_y = usable.height - borders.top - borders.bottom;
    int fit_x = room_x > 0 ? room_x / picture_width : 0;
    int fit_y = room_y > 0 ? room_y / picture_height : 0;
    int scale = fit_x < fit_y ? fit_x : fit_y;
    if (scale < smallest_window_scale) {
        scale = smallest_window_scale;
    }
    pixel_rect window;
    window.width = picture_width * scale;
    window.height = picture_height * scale;
    window.x = usable.x + borders.left + (room_x - window.width) / 2;
    window.y = usable.y + borders.top + (room_y - window.height) / 2;
    return window;
}

pixel_rect fit_picture(int width, int height) {
    pixel_rect picture;
    if (width * picture_height > height * picture_width) {
        picture.height = height;
        picture.width = height * picture_width / picture_height;
    } else {
        picture.width = width;
        picture.height = width * picture_height / picture_width;
    }
    picture.x = (width - picture.width) / 2;
    picture.y = (height - picture.height) / 2;
    return picture;
}
