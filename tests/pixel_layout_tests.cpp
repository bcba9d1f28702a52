// The 4:3 picture on pixel terminals: its size and place for terminals of
// several shapes, and that each frame pixel covers the rectangle the covering
// rule gives it, so that sampling the middles gives the frame back.
#include <gtest/gtest.h>

#include "textgfx/display/pixel_layout.h"
#include "textgfx/screen.h"

namespace {

namespace {

// Every field of the layout against a case's expected values, which both
// tables below name alike.
template <typename expected_case>
void expect_layout(const pixel_layout& got, const expected_case& c) {
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    EXPECT_EQ(got.column, c.column);
    EXPECT_EQ(got.row, c.row);
    EXPECT_EQ(got.x_in_cell, c.x_in_cell);
    EXPECT_EQ(got.y_in_cell, c.y_in_cell);
    EXPECT_EQ(got.exact, c.exact);
    EXPECT_EQ(got.hint_row, c.hint_row);
    EXPECT_EQ(got.needed_columns, c.needed_columns);
    EXPECT_EQ(got.needed_rows, c.needed_rows);
}

} // namespace

TEST(pixel_layout, size_and_place_on_terminals_of_several_shapes) {
    struct layout_case {
        const char* name;
        pixel_terminal terminal;
        int width, height, column, row, x_in_cell, y_in_cell;
        bool exact;
        int hint_row, needed_columns, needed_rows;
    };
    const layout_case cases[] = {
        {"kitty 100x35 of 9x20, height-bound",
         {100, 35, 9, 20, 0, 0},
         900,
         675,
         0,
         0,
         0,
         2,
         true,
         -1,
         36,
         13},
        {"80x24 of 8x16, centred inside a cell",
         {80, 24, 8, 16, 0, 0},
         488,
         366,
         9,
         0,
         4,
         1,
         true,
         -1,
         40,
         16},
        {"the sixel limit holds it, and the margin in the cell goes",
         {200, 60, 10, 20, 800, 480},
         640,
         480,
         68,
         17,
         0,
         0,
         true,
         -1,
         32,
         13},
        {"the sixel limit leaves room for the margin across, not down",
         {101, 40, 10, 20, 810, 600},
         800,
         600,
         10,
         4,
         5,
         0,
         true,
         -1,
         32,
         13},
        {"exactly 320x240 above the bottom line",
         {32, 13, 10, 20, 0, 0},
         320,
         240,
         0,
         0,
         0,
         0,
         true,
         -1,
         32,
         13},
        {"one line short of exact",
         {32, 12, 10, 20, 0, 0},
         292,
         219,
         1,
         0,
         4,
         0,
         false,
         11,
         32,
         13},
        {"a small terminal", {30, 10, 8, 16, 0, 0}, 192, 144, 3, 0, 0, 0, false, 9, 40, 16},
        {"one row leaves no room", {80, 1, 8, 16, 0, 0}, 0, 0, 0, 0, 0, 0, false, -1, 40, 16},
        {"no cell size", {80, 24, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, false, -1, 0, 0},
        {"cells larger than any screen's",
         {80, 24, 99999, 99999, 0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         -1,
         0,
         0},
        {"an 8K screen, held to twelve times the frame",
         {853, 216, 9, 20, 0, 0},
         3840,
         2880,
         213,
         35,
         1,
         10,
         true,
         -1,
         36,
         13},
        {"the largest window size there is",
         {65535, 65535, 1024, 1024, 0, 0},
         3840,
         2880,
         32765,
         32765,
         640,
         608,
         true,
         -1,
         1,
         2},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_layout got = lay_out_pixels(c.terminal, {screen_width, screen_height});
        expect_layout(got, c);
        if (got.width > 0) {
            // 4:3, and inside the text area less its bottom line.
            EXPECT_EQ(got.width * 3, got.height * 4);
            EXPECT_LE(got.column * c.terminal.cell_width + got.x_in_cell + got.width,
                      c.terminal.columns * c.terminal.cell_width);
            EXPECT_LE(got.row * c.terminal.cell_height + got.y_in_cell + got.height,
                      (c.terminal.rows - 1) * c.terminal.cell_height);
            if (c.terminal.max_width > 0) {
                EXPECT_LE(got.x_in_cell + got.width, c.terminal.max_width);
                EXPECT_LE(got.y_in_cell + got.height, c.terminal.max_height);
            }
        }
    }
}

// Frames of other sizes keep the game's pixel shape, each pixel 6/5 as tall
// as it is wide, to the row; a shape of small whole numbers (200x150 is
// 10:9) exactly, in steps of its width.
TEST(pixel_layout, a_frame_of_any_size_keeps_its_shape_and_is_exact_where_it_fits) {
    struct frame_case {
        const char* name;
        frame_size frame;
        pixel_terminal terminal;
        int width, height, column, row, x_in_cell, y_in_cell;
        bool exact;
        int hint_row, needed_columns, needed_rows;
    };
    const frame_case cases[] = {
        {"200x150, in steps of 10",
         {200, 150},
         {100, 35, 9, 20, 0, 0},
         750,
         675,
         8,
         0,
         3,
         2,
         true,
         -1,
         23,
         10},
        {"317x100, any width",
         {317, 100},
         {80, 24, 8, 16, 0, 0},
         640,
         242,
         0,
         3,
         0,
         15,
         true,
         -1,
         40,
         9},
        {"1000x800 scaled into 80x24",
         {1000, 800},
         {80, 24, 8, 16, 0, 0},
         384,
         368,
         16,
         0,
         0,
         0,
         false,
         23,
         125,
         61},
        {"1000x800 exactly, one row to spare",
         {1000, 800},
         {112, 50, 9, 20, 0, 0},
         1008,
         967,
         0,
         0,
         0,
         6,
         true,
         -1,
         112,
         49},
        {"5000x100, wider than twelve screens, exact when there is room",
         {5000, 100},
         {853, 216, 9, 20, 0, 0},
         5000,
         120,
         148,
         104,
         6,
         10,
         true,
         -1,
         556,
         7},
        {"1x1, the smallest, in steps of 5",
         {1, 1},
         {80, 24, 8, 16, 0, 0},
         305,
         366,
         20,
         0,
         7,
         1,
         true,
         -1,
         1,
         2},
        {"a sixel limit under the frame",
         {400, 300},
         {200, 60, 10, 20, 300, 1000},
         300,
         270,
         85,
         22,
         0,
         15,
         false,
         -1,
         40,
         19},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_layout got = lay_out_pixels(c.terminal, c.frame);
        expect_layout(got, c);
        // The shape to the row: height = width * 6H / 5W, rounded down.
        long across = 5L * c.frame.width;
        long down = 6L * c.frame.height;
        EXPECT_LE(got.height * across, got.width * down);
        EXPECT_GT((got.height + 1) * across, got.width * down);
        EXPECT_LE(got.column * c.terminal.cell_width + got.x_in_cell + got.width,
                  c.terminal.columns * c.terminal.cell_width);
        EXPECT_LE(got.row * c.terminal.cell_height + got.y_in_cell + got.height,
                  (c.terminal.rows - 1) * c.terminal.cell_height);
    }
}

// The shape's arithmetic: the height a width gets (rounded down), the widest
// picture whose height, so rounded, is at most a height (641 for 480 rows of
// the screen: 641 * 3/4 is 480.75), and the step between widths whose height
// is whole rows exactly.
TEST(picture_shape, heights_widths_and_steps_of_the_game_pixel_shape) {
    struct shape_case {
        const char* name;
        frame_size frame;
        int width, height_for_width; // picture_height_for
        int height, width_within;    // picture_width_within
        int step;
    };
    const shape_case cases[] = {
        {"the screen, 4:3", {320, 200}, 640, 480, 480, 641, 4},
        {"the screen, a width between steps", {320, 200}, 642, 481, 479, 639, 4},
        {"twice the screen, the same shape", {640, 400}, 960, 720, 720, 961, 4},
        {"200x150, 10:9", {200, 150}, 800, 720, 719, 799, 10},
        {"1x1, 5:6", {1, 1}, 5, 6, 11, 9, 5},
        {"317x100, a step too far apart", {317, 100}, 1585, 600, 600, 1587, 1},
        {"no room at all", {320, 200}, 0, 0, -1, 0, 4},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture_height_for(c.frame, c.width), c.height_for_width);
        EXPECT_EQ(picture_width_within(c.frame, c.height), c.width_within);
        EXPECT_EQ(picture_width_step(c.frame), c.step);
    }
}

// Frame pixel x of a picture `size` wide covers floor(x*size/pixels) up to
// floor((x+1)*size/pixels)-1. From the frame's size up that is never empty,
// every picture pixel in it shows x, and its middle shows x too.
void check_covering(int pixels, int size, int (*frame_at)(int, int, int)) {
    for (int x = 0; x < pixels; ++x) {
        int first = x * size / pixels;
        int last = (x + 1) * size / pixels - 1;
        ASSERT_LE(first, last) << "frame pixel " << x << " covers nothing";
        for (int p = first; p <= last; ++p) {
            ASSERT_EQ(frame_at(p, size, pixels), x) << "picture pixel " << p;
        }
        ASSERT_EQ(frame_at((first + last) / 2, size, pixels), x);
    }
}

TEST(pixel_layout, every_frame_pixel_covers_its_rectangle) {
    for (int width : {320, 324, 488, 640, 900, 1000, 1280, 1916}) {
        SCOPED_TRACE(width);
        check_covering(screen_width, width, frame_column_at);
        check_covering(screen_height, width * 3 / 4, frame_row_at);
    }
    // Other frames, from their own size up.
    for (int pixels : {1, 7, 317, 1000}) {
        for (int size : {pixels, pixels + 1, 2 * pixels + 3, 3 * pixels}) {
            SCOPED_TRACE(std::to_string(pixels) + " pixels on " + std::to_string(size));
            check_covering(pixels, size, frame_column_at);
        }
    }
}

TEST(pixel_layout, a_smaller_picture_samples_inside_the_frame) {
    for (int width : {4, 192, 292, 316}) {
        SCOPED_TRACE(width);
        int height = width * 3 / 4;
        int previous = -1;
        for (int p = 0; p < width; ++p) {
            int x = frame_column_at(p, width, screen_width);
            EXPECT_GT(x, previous);
            EXPECT_LT(x, screen_width);
            previous = x;
        }
        EXPECT_EQ(frame_row_at(height - 1, height, screen_height), screen_height - 1);
    }
}

} // namespace
