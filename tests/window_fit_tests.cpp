#include <gtest/gtest.h>

#include "textgfx/display/window_fit.h"

namespace {

struct fit_case {
    const char* name;
    pixel_rect given;
    pixel_rect expected;
};

void expect_rect(const pixel_rect& got, const pixel_rect& expected) {
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
}

} // namespace

TEST(window_fit, window_is_the_largest_whole_multiple_that_fits_centred) {
    const fit_case cases[] = {
        {"full hd, height decides", {0, 0, 1920, 1080}, {320, 60, 1280, 960}},
        {"exact fit", {0, 0, 1280, 960}, {0, 0, 1280, 960}},
        {"one pixel short of 4x", {0, 0, 1279, 960}, {159, 120, 960, 720}},
        {"width decides", {0, 0, 1000, 2000}, {20, 640, 960, 720}},
        {"below a top panel", {0, 27, 1920, 1053}, {320, 73, 1280, 960}},
        {"on a second display", {1920, 0, 1000, 800}, {1940, 40, 960, 720}},
        {"800x600 gets 2x", {0, 0, 800, 600}, {80, 60, 640, 480}},
        {"too small still gets 2x", {0, 0, 640, 400}, {0, -40, 640, 480}},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rect(fit_window({320, 200}, c.given), c.expected);
    }
}

TEST(window_fit, picture_keeps_four_by_three_with_bars) {
    const fit_case cases[] = {
        {"exact 4x", {0, 0, 1280, 960}, {0, 0, 1280, 960}},
        {"hidpi drawable", {0, 0, 2560, 1920}, {0, 0, 2560, 1920}},
        {"wide: bars left and right", {0, 0, 1000, 600}, {100, 0, 800, 600}},
        {"tall: bars above and below", {0, 0, 640, 800}, {0, 160, 640, 480}},
        {"odd spare pixel", {0, 0, 321, 240}, {0, 0, 320, 240}},
        {"not a multiple", {0, 0, 1000, 700}, {33, 0, 933, 700}},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rect(fit_picture({320, 200}, c.given.width, c.given.height), c.expected);
    }
}

// The window manager's title bar and frame count against the desktop: a
// window that fits only without them gets the next smaller scale, and the
// frame, not the window's own area, is what is centred.
TEST(window_fit, borders_are_counted_against_the_usable_area) {
    struct border_case {
        const char* name;
        pixel_rect usable;
        window_borders borders;
        pixel_rect expected;
    };
    const border_case cases[] = {
        {"no borders: 4K height decides", {0, 0, 3840, 2160}, {}, {480, 0, 2880, 2160}},
        {"a title bar on 4K takes a scale",
         {0, 0, 3840, 2160},
         {30, 0, 0, 0},
         {640, 135, 2560, 1920}},
        {"a frame on every side", {0, 0, 1920, 1080}, {28, 4, 4, 4}, {320, 72, 1280, 960}},
        {"a frame that makes 4x too tall", {0, 0, 1280, 990}, {31, 2, 2, 2}, {160, 149, 960, 720}},
        {"below a panel, with a title bar",
         {0, 40, 1920, 1040},
         {24, 0, 0, 0},
         {320, 92, 1280, 960}},
        {"borders wider than the desktop",
         {0, 0, 600, 400},
         {500, 500, 0, 0},
         {230, 210, 640, 480}},
    };
    for (const border_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rect(fit_window({320, 200}, c.usable, c.borders), c.expected);
    }
}

// Frames of other sizes: the game's pixel shape (200x150 is 10:9 on screen),
// whole multiples where they fit, and a frame larger than the desktop made
// smaller to fit it; only a frame as small as the screen is held to twice its
// size.
TEST(window_fit, a_frame_of_any_size_fits_at_a_whole_multiple) {
    struct frame_fit_case {
        const char* name;
        frame_size frame;
        pixel_rect usable;
        window_borders borders;
        pixel_rect expected;
    };
    const frame_fit_case cases[] = {
        {"200x150 at 4x, the height decides",
         {200, 150},
         {0, 0, 1000, 800},
         {},
         {100, 40, 800, 720}},
        {"200x150 with a title bar",
         {200, 150},
         {0, 0, 1000, 800},
         {30, 2, 2, 2},
         {100, 54, 800, 720}},
        {"317x100 at 6x, the width decides",
         {317, 100},
         {0, 0, 1920, 1080},
         {},
         {9, 180, 1902, 720}},
        {"400x250 at 2x", {400, 250}, {0, 0, 1000, 700}, {}, {100, 50, 800, 600}},
        {"400x250 at its own size, under the screen's floor",
         {400, 250},
         {0, 0, 600, 400},
         {},
         {100, 50, 400, 300}},
        {"1000x800 larger than the desktop, made smaller",
         {1000, 800},
         {0, 0, 800, 600},
         {},
         {87, 0, 625, 600}},
        {"324x414 at its own size, 496 rows high",
         {324, 414},
         {0, 0, 1000, 800},
         {},
         {338, 152, 324, 496}},
        {"100x50 on a tiny desktop, still 2x",
         {100, 50},
         {0, 0, 150, 100},
         {},
         {-25, -10, 200, 120}},
    };
    for (const frame_fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rect(fit_window(c.frame, c.usable, c.borders), c.expected);
    }
}

TEST(window_fit, a_frame_of_any_size_keeps_its_shape_in_the_drawable) {
    struct picture_case {
        const char* name;
        frame_size frame;
        int width, height;
        pixel_rect expected;
    };
    const picture_case cases[] = {
        {"200x150 at 4x, exact", {200, 150}, 800, 720, {0, 0, 800, 720}},
        {"200x150 wide: bars left and right", {200, 150}, 1000, 600, {167, 0, 666, 600}},
        {"317x100 tall: bars above and below", {317, 100}, 634, 1000, {0, 380, 634, 240}},
        // 414 rows are 496.8 on screen: the window's height is rounded down.
        {"324x414 in its own window", {324, 414}, 324, 496, {0, 0, 324, 496}},
        {"324x414 at 3x in its own window", {324, 414}, 972, 1490, {0, 0, 972, 1490}},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rect(fit_picture(c.frame, c.width, c.height), c.expected);
    }
}
