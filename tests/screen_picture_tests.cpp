// The screenshot checker of the terminal pixel tests, on screenshots built in
// code: it must take the sheet drawn as the terminal screen promises, and
// refuse one misplaced, misscaled, stretched, stacked or shown with the cursor.
// The screenshots are as the terminals give them: the window in the terminal's
// background, the text area cleared in its black, which the scripts set apart
// from every VGA colour, and the picture on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/screen_picture.h"

namespace {

const rgb_color background{0x12, 0x34, 0x56};
const rgb_color cleared{0x0c, 0x1c, 0x2c};
const rgb_color cursor{0xff, 0x40, 0xc8};
const std::vector<rgb_color> blank{background, cleared};

void put_pixel(rgb_image& image, int x, int y, rgb_color color) {
    std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x));
    image.rgb[at] = color.red;
    image.rgb[at + 1] = color.green;
    image.rgb[at + 2] = color.blue;
}

rgb_image make_image(int width, int height, rgb_color fill) {
    rgb_image image{width, height, {}};
    image.rgb.resize(3 * static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            put_pixel(image, x, y, fill);
        }
    }
    return image;
}

// Neighbouring pixels of different VGA colours in both directions, so that a
// picture off by one source pixel anywhere differs.
rgb_image make_frame(int width = 320, int height = 200) {
    rgb_image frame = make_image(width, height, {});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = (x + 3 * y + (x / 5) * (y / 7)) % 16;
            put_pixel(frame, x, y, vga_palette_color(static_cast<std::uint8_t>(index)));
        }
    }
    return frame;
}

// The frame drawn at `at` in `size`, each source pixel filling the span the
// nearest-neighbour rule gives it; `shift` draws source pixel x + shift instead,
// and `tint` is added to every channel, as a terminal's rounding might.
void draw_frame(rgb_image& screen, const rgb_image& frame, pixel_rect at, int shift = 0,
                int tint = 0) {
    int width = frame.width;
    int height = frame.height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb_color color = pixel_at(frame, (x + shift) % width, y);
            color = {static_cast<std::uint8_t>(std::min(255, color.red + tint)),
                     static_cast<std::uint8_t>(std::min(255, color.green + tint)),
                     static_cast<std::uint8_t>(std::min(255, color.blue + tint))};
            for (int row = y * at.height / height; row < (y + 1) * at.height / height; ++row) {
                for (int column = x * at.width / width; column < (x + 1) * at.width / width;
                     ++column) {
                    put_pixel(screen, at.x + column, at.y + row, color);
                }
            }
        }
    }
}

void fill_rect(rgb_image& screen, pixel_rect rect, rgb_color color) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            put_pixel(screen, x, y, color);
        }
    }
}

// A screenshot of 1100x760 in the terminal's background with `area` cleared.
rgb_image make_screen(pixel_rect area) {
    rgb_image screen = make_image(1100, 760, background);
    fill_rect(screen, area, cleared);
    return screen;
}

// A text area of 900x702 (100 cells of 9 by 39 of 18, less the bottom line):
// the picture fills its width at 900x675, 13 pixels from the top and 14 from
// the bottom.
const pixel_rect wide_area{0, 0, 900, 702};
const pixel_rect wide_picture{0, 13, 900, 675};

} // namespace

TEST(screen_picture, takes_the_sheet_as_promised_and_refuses_every_fault) {
    const rgb_image frame = make_frame();
    struct picture_case {
        const char* name;
        pixel_rect area;
        pixel_rect picture;
        int shift;
        int tint;
        pixel_rect left_over; // an earlier picture drawn first, when wide
        pixel_rect cursor_block;
        bool ok;
        const char* reason;            // part of the verdict's reason
        bool area_not_cleared = false; // the area left in the background
    };
    const picture_case cases[] = {
        {"exact at 2.8125 times", wide_area, wide_picture, 0, 0, {}, {}, true, "64000 of 64000"},
        {"colours rounded on the way",
         wide_area,
         wide_picture,
         0,
         2,
         {},
         {},
         true,
         "64000 of 64000"},
        {"height rounded down",
         {0, 0, 450, 342},
         {0, 2, 450, 337},
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000"},
        {"height rounded up",
         {0, 0, 450, 342},
         {0, 2, 450, 338},
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000"},
        {"limited by the height",
         {0, 0, 1080, 522},
         {192, 0, 696, 522},
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000"},
        {"the area not cleared",
         wide_area,
         wide_picture,
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000",
         true},
        {"width rounded down to whole rows",
         {0, 0, 903, 702},
         {1, 13, 900, 675},
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000"},
        {"area away from the corner",
         {40, 30, 900, 702},
         {40, 43, 900, 675},
         0,
         0,
         {},
         {},
         true,
         "64000 of 64000"},
        {"two rows off centre", wide_area, {0, 15, 900, 675}, 0, 0, {}, {}, false, "not centred"},
        {"two columns off centre",
         {0, 0, 1080, 522},
         {194, 0, 696, 522},
         0,
         0,
         {},
         {},
         false,
         "not centred"},
        {"a whole multiple where more fits",
         wide_area,
         {130, 111, 640, 480},
         0,
         0,
         {},
         {},
         false,
         "room to be larger"},
        {"square pixels",
         wide_area,
         {0, 70, 900, 562},
         0,
         0,
         {},
         {},
         false,
         "not of the frame's shape"},
        {"one source column off", wide_area, wide_picture, 1, 0, {}, {}, false, "of 64000"},
        {"an earlier larger picture left",
         {0, 0, 1080, 522},
         {192, 0, 696, 522},
         0,
         0,
         {0, 0, 450, 338},
         {},
         false,
         "no solid picture"},
        {"the cursor beside the picture",
         wide_area,
         wide_picture,
         0,
         0,
         {},
         {0, 702, 9, 18},
         false,
         "cursor"},
        {"too small to be exact",
         {0, 0, 300, 240},
         {0, 7, 300, 225},
         0,
         0,
         {},
         {},
         false,
         "smaller than the frame"},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        rgb_image screen =
            c.area_not_cleared ? make_image(1100, 760, background) : make_screen(c.area);
        if (c.left_over.width != 0) {
            draw_frame(screen, frame, c.left_over);
        }
        draw_frame(screen, frame, c.picture, c.shift, c.tint);
        if (c.cursor_block.width != 0) {
            fill_rect(screen, c.cursor_block, cursor);
        }
        picture_verdict verdict = check_shown_picture(screen, frame, c.area, blank, cursor);
        EXPECT_EQ(verdict.ok, c.ok) << verdict.reason;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
}

// A frame of another size in the game's pixel shape: 200x150 is 10:9 on
// screen, at 780x702 as large as the wide area holds in whole rows.
TEST(screen_picture, takes_a_frame_of_another_size_in_its_own_shape) {
    const rgb_image frame = make_frame(200, 150);
    struct other_case {
        const char* name;
        pixel_rect picture;
        int shift;
        bool ok;
        const char* reason;
    };
    const other_case cases[] = {
        {"as large as fits, centred", {60, 0, 780, 702}, 0, true, "30000 of 30000"},
        {"at 4:3, as the sheet", {0, 13, 900, 675}, 0, false, "not of the frame's shape"},
        {"smaller than the frame", {355, 266, 190, 171}, 0, false, "smaller than the frame"},
        {"one source column off", {60, 0, 780, 702}, 1, false, "of 30000"},
    };
    for (const other_case& c : cases) {
        SCOPED_TRACE(c.name);
        rgb_image screen = make_screen(wide_area);
        draw_frame(screen, frame, c.picture, c.shift);
        picture_verdict verdict = check_shown_picture(screen, frame, wide_area, blank, cursor);
        EXPECT_EQ(verdict.ok, c.ok) << verdict.reason;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
}

TEST(screen_picture, counts_each_wrong_source_pixel_once) {
    const rgb_image frame = make_frame();
    rgb_image screen = make_screen(wide_area);
    draw_frame(screen, frame, wide_picture);
    // Source pixel (100, 50) covers columns 281 to 283 and rows 181 to 184 of
    // the picture (2.8125 and 3.375 screen pixels a source pixel); only its
    // middle is looked at, and it counts once.
    fill_rect(screen, {281, 13 + 168, 3, 4}, vga_palette_color(15));
    picture_verdict verdict = check_shown_picture(screen, frame, wide_area, blank, cursor);
    EXPECT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.wrong_pixels, 1) << verdict.reason;
    EXPECT_NE(verdict.reason.find("pixel (100, 50)"), std::string::npos) << verdict.reason;
}

TEST(screen_picture, refuses_a_frame_of_one_colour_and_an_empty_area) {
    rgb_image screen = make_screen(wide_area);
    picture_verdict blank_frame = check_shown_picture(
        screen, make_image(320, 200, vga_palette_color(0)), wide_area, blank, cursor);
    EXPECT_FALSE(blank_frame.ok);
    EXPECT_NE(blank_frame.reason.find("one colour"), std::string::npos) << blank_frame.reason;
    picture_verdict nothing = check_shown_picture(screen, make_frame(), wide_area, blank, cursor);
    EXPECT_FALSE(nothing.ok);
    EXPECT_NE(nothing.reason.find("no picture"), std::string::npos) << nothing.reason;
}

TEST(screen_picture, cleared_area_needs_the_background_and_a_cursor) {
    const rgb_image frame = make_frame();
    struct cleared_case {
        const char* name;
        bool picture_left;
        bool cursor_shown;
        bool ok;
    };
    const cleared_case cases[] = {
        {"cleared, cursor shown", false, true, true},
        {"cleared, cursor hidden", false, false, false},
        {"picture left", true, true, false},
    };
    for (const cleared_case& c : cases) {
        SCOPED_TRACE(c.name);
        rgb_image screen = make_image(1100, 760, background);
        if (c.picture_left) {
            draw_frame(screen, frame, wide_picture);
        }
        if (c.cursor_shown) {
            fill_rect(screen, {0, 18, 9, 18}, cursor);
        }
        picture_verdict verdict = check_cleared_area(screen, {0, 18, 900, 702}, blank, cursor);
        EXPECT_EQ(verdict.ok, c.ok) << verdict.reason;
    }
}

TEST(screen_picture, reads_what_the_scripts_give) {
    rgb_image image;
    EXPECT_TRUE(read_ppm(std::string("P6\n2 1\n255\n") + "abcdef", image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(pixel_at(image, 1, 0).blue, 'f');
    EXPECT_FALSE(read_ppm(std::string("P6\n2 1\n255\n") + "abcde", image));
    EXPECT_FALSE(read_ppm(std::string("P3\n2 1\n255\n") + "abcdef", image));

    pixel_rect rect;
    EXPECT_TRUE(parse_rect("900x702+3+18", rect));
    EXPECT_EQ(rect.width, 900);
    EXPECT_EQ(rect.y, 18);
    EXPECT_FALSE(parse_rect("900x702+3", rect));
    EXPECT_FALSE(parse_rect("900x702+3+18 ", rect));

    rgb_color color{};
    EXPECT_TRUE(parse_color("#123456", color));
    EXPECT_EQ(color.green, 0x34);
    EXPECT_FALSE(parse_color("123456", color));
    EXPECT_FALSE(parse_color("#12345", color));

    std::vector<rgb_color> colors;
    EXPECT_TRUE(parse_colors("#123456,#0c1c2c", colors));
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[1].blue, 0x2c);
    EXPECT_TRUE(parse_colors("#123456", colors));
    EXPECT_EQ(colors.size(), 1u);
    EXPECT_FALSE(parse_colors("#123456,", colors));
    EXPECT_FALSE(parse_colors("#123456;#0c1c2c", colors));
}

// A terminal colour that a VGA colour comes near would let the checks take
// the terminal for the picture or the picture for the terminal.
TEST(screen_picture, refuses_terminal_colours_the_picture_may_show) {
    const rgb_image frame = make_frame();
    rgb_image screen = make_screen(wide_area);
    draw_frame(screen, frame, wide_picture);
    const rgb_color vga_orange_off_by_three{0xff, 0x80, 0x00};
    const rgb_color vga_black{0, 0, 0};
    struct colors_case {
        const char* name;
        std::vector<rgb_color> blank;
        rgb_color cursor;
    };
    const colors_case cases[] = {
        {"a cursor near a VGA colour", blank, vga_orange_off_by_three},
        {"the text area cleared in VGA black", {background, vga_black}, cursor},
    };
    for (const colors_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const picture_verdict& verdict :
             {check_shown_picture(screen, frame, wide_area, c.blank, c.cursor),
              check_cleared_area(screen, wide_area, c.blank, c.cursor)}) {
            EXPECT_FALSE(verdict.ok);
            EXPECT_NE(verdict.reason.find("too near VGA colour"), std::string::npos)
                << verdict.reason;
        }
    }
}
