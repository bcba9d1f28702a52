#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "textgfx/display/vga_palette.h"

namespace {

// The nearest 8-bit level to the same fraction of full scale, worked out in
// floating point rather than with the integer rounding under test.
int nearest_8bit(int level) {
    return static_cast<int>(std::lround(level * 255.0 / 63.0));
}

} // namespace

TEST(palette, widening_rounds_every_level_to_the_nearest) {
    for (int level = 0; level <= dac_level_max; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(widen_dac_level(static_cast<std::uint8_t>(level)), nearest_8bit(level));
    }
}

TEST(palette, widening_keeps_the_ends_and_the_text_levels_exact) {
    // A plain shift would give 252 for 63, and truncating division 129 for 32.
    struct widening_case {
        int level;
        int expected;
    };
    const widening_case cases[] = {
        {0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255},
    };
    for (const widening_case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(widen_dac_level(static_cast<std::uint8_t>(c.level)), c.expected);
    }
}

TEST(palette, default_entries_have_their_vga_colours) {
    struct entry_case {
        int index;
        const char* name;
        int red;
        int green;
        int blue;
    };
    const entry_case cases[] = {
        {0, "black", 0, 0, 0},
        {1, "blue", 0, 0, 170},
        {4, "red", 170, 0, 0},
        {6, "brown", 170, 85, 0},
        {7, "light grey", 170, 170, 170},
        {8, "dark grey", 85, 85, 85},
        {9, "light blue", 85, 85, 255},
        {14, "yellow", 255, 255, 85},
        {15, "white", 255, 255, 255},
        {16, "first grey", 0, 0, 0},
        {17, "second grey", 20, 20, 20},
        {24, "middle grey", 113, 113, 113},
        {31, "last grey", 255, 255, 255},
        {32, "wheel blue", 0, 0, 255},
        {33, "wheel blue towards violet", 65, 0, 255},
        {36, "wheel magenta", 255, 0, 255},
        {40, "wheel red", 255, 0, 0},
        {44, "wheel yellow", 255, 255, 0},
        {48, "wheel green", 0, 255, 0},
        {52, "wheel cyan", 0, 255, 255},
        {55, "wheel last hue", 0, 65, 255},
        {56, "half saturated blue", 125, 125, 255},
        {80, "pale blue", 182, 182, 255},
        {104, "middle bright blue", 0, 0, 113},
        {176, "dark blue", 0, 0, 65},
        {247, "dark pale last hue", 45, 49, 65},
        {248, "first unused", 0, 0, 0},
        {255, "last unused", 0, 0, 0},
    };
    for (const entry_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.name);
        rgb_color colour = vga_palette_color(static_cast<std::uint8_t>(c.index));
        EXPECT_EQ(colour.red, c.red);
        EXPECT_EQ(colour.green, c.green);
        EXPECT_EQ(colour.blue, c.blue);
    }
}

TEST(palette, every_entry_is_its_dac_levels_widened) {
    for (int index = 0; index < vga_palette_colors; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        const dac_color& dac = vga_default_dac[index];
        ASSERT_LE(dac.red, dac_level_max);
        ASSERT_LE(dac.green, dac_level_max);
        ASSERT_LE(dac.blue, dac_level_max);
        rgb_color colour = vga_palette_color(static_cast<std::uint8_t>(index));
        EXPECT_EQ(colour.red, nearest_8bit(dac.red));
        EXPECT_EQ(colour.green, nearest_8bit(dac.green));
        EXPECT_EQ(colour.blue, nearest_8bit(dac.blue));
    }
}

TEST(palette, greys_rise_from_black_to_white) {
    for (int index = 16; index < 32; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        const dac_color& grey = vga_default_dac[index];
        EXPECT_EQ(grey.red, grey.green);
        EXPECT_EQ(grey.green, grey.blue);
        if (index > 16) {
            EXPECT_GT(grey.red, vga_default_dac[index - 1].red);
        }
    }
}
