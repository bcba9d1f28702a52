// The picture's shape, shared by the window and the terminal pictures.
#include "textgfx/display/picture_shape.h"

#include <numeric>

#include "textgfx/frame_view.h"

namespace {

// The picture's shape as whole numbers: W * 5 across, H * 6 down.
long shape_across(frame_size frame) {
    return static_cast<long>(frame.width) * vga_pixel_aspect_width;
}

long shape_down(frame_size frame) {
    return static_cast<long>(frame.height) * vga_pixel_aspect_height;
}

// Beyond this step, a picture held to exact shapes would lose too much of
// the room it has.
constexpr long largest_exact_step = 16;

} // namespace

int picture_height_for(frame_size frame, int width) {
    return static_cast<int>(width * shape_down(frame) / shape_across(frame));
}

int picture_width_within(frame_size frame, int height) {
    if (height < 0) {
        return 0;
    }
    // floor(w * down / across) <= height exactly when w * down < (height + 1) * across.
    return static_cast<int>(((height + 1L) * shape_across(frame) - 1) / shape_down(frame));
}

int picture_width_step(frame_size frame) {
    long across = shape_across(frame);
    long step = across / std::gcd(across, shape_down(frame));
    return step <= largest_exact_step ? static_cast<int>(step) : 1;
}
