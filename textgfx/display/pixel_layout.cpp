// The picture's size and place on a pixel terminal, and its sampling.
#include "textgfx/display/pixel_layout.h"

#include <algorithm>

namespace {

// No screen has cells this large; a terminal that says so answered wrongly,
// and the products below would overflow.
constexpr int largest_cell_pixels = 1024;

// Twelve times the 320x200 screen, wider than a 4K screen holds at 4:3:
// enough for any real screen, and no more memory than a few tens of
// megabytes to draw. A frame whose exact picture is larger still may have
// that, and no more.
constexpr int largest_picture_width = 12 * 320;
constexpr int largest_picture_height = 12 * 240;

int cells_for(int pixels, int cell) {
    return (pixels + cell - 1) / cell;
}

// The widest picture of the frame's shape within these limits, in steps
// that keep the shape exact where they can; exact_width is the narrowest
// that shows every frame pixel.
int picture_width_for(frame_size frame, int width_limit, int height_limit, int exact_width) {
    int exact_height = picture_height_for(frame, exact_width);
    int largest_width = std::max(largest_picture_width, exact_width);
    int largest_height = std::max(largest_picture_height, exact_height);
    int width = std::min({width_limit, picture_width_within(frame, height_limit), largest_width,
                          picture_width_within(frame, largest_height)});
    int step = picture_width_step(frame);
    return width / step * step;
}

} // namespace

pixel_layout lay_out_pixels(const pixel_terminal& terminal, frame_size frame) {
    pixel_layout layout{};
    layout.hint_row = -1;
    if (terminal.columns < 1 || terminal.rows < 1 || terminal.cell_width < 1 ||
        terminal.cell_height < 1 || terminal.cell_width > largest_cell_pixels ||
        terminal.cell_height > largest_cell_pixels) {
        return layout;
    }
    int room_width = terminal.columns * terminal.cell_width;
    int room_height = (terminal.rows - 1) * terminal.cell_height;
    int width_limit = room_width;
    int height_limit = room_height;
    if (terminal.max_width > 0) {
        width_limit = std::min(width_limit, terminal.max_width);
    }
    if (terminal.max_height > 0) {
        height_limit = std::min(height_limit, terminal.max_height);
    }
    // The smallest picture that shows every frame pixel.
    int step = picture_width_step(frame);
    int exact_width = (frame.width + step - 1) / step * step;
    int exact_height = picture_height_for(frame, exact_width);
    int width = picture_width_for(frame, width_limit, height_limit, exact_width);
    layout.needed_columns = cells_for(exact_width, terminal.cell_width);
    layout.needed_rows = cells_for(exact_height, terminal.cell_height) + 1;
    int height = picture_height_for(frame, width);
    if (width < 1 || height < 1 || width < std::min(4, exact_width)) {
        return layout;
    }
    layout.width = width;
    layout.height = height;
    layout.exact = width >= frame.width && height >= frame.height;
    layout.left = (room_width - layout.width) / 2;
    layout.top = (room_height - layout.height) / 2;
    layout.column = layout.left / terminal.cell_width;
    layout.row = layout.top / terminal.cell_height;
    layout.x_in_cell = layout.left % terminal.cell_width;
    layout.y_in_cell = layout.top % terminal.cell_height;
    // An image that starts at a cell's corner carries the picture's place in
    // the cell as a margin. Where the largest image has no room for it the
    // picture keeps its size and moves to the corner, less than a cell from
    // the centre.
    if (terminal.max_width > 0 && layout.x_in_cell + layout.width > terminal.max_width) {
        layout.left -= layout.x_in_cell;
        layout.x_in_cell = 0;
    }
    if (terminal.max_height > 0 && layout.y_in_cell + layout.height > terminal.max_height) {
        layout.top -= layout.y_in_cell;
        layout.y_in_cell = 0;
    }
    if (room_width < exact_width || room_height < exact_height) {
        layout.hint_row = terminal.rows - 1;
    }
    return layout;
}

// The inverse of the covering rule in the header: the one frame column whose
// span holds picture column x. With a picture narrower than the frame some
// spans are empty, and this picks the last column of each group that shares
// a picture column.
int frame_column_at(int x, int width, int frame_width) {
    return static_cast<int>((static_cast<long>(frame_width) * (x + 1) - 1) / width);
}

int frame_row_at(int y, int height, int frame_height) {
    return static_cast<int>((static_cast<long>(frame_height) * (y + 1) - 1) / height);
}
