// The default palette of mode 0x13, written as the levels that the VGA BIOS
// loads: the sixteen EGA text colours, a grey ramp, then a colour wheel of 24
// hues repeated at three saturations and three brightnesses.
#include "textgfx/display/vga_palette.h"

namespace {

constexpr int text_colors = 16;
constexpr int grey_levels = 16;
constexpr int wheel_hues = 24;
constexpr int wheel_blocks = 9;
constexpr int wheel_start = text_colors + grey_levels;

constexpr dac_color text_palette[text_colors] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2a}, {0x00, 0x2a, 0x00}, {0x00, 0x2a, 0x2a},
    {0x2a, 0x00, 0x00}, {0x2a, 0x00, 0x2a}, {0x2a, 0x15, 0x00}, {0x2a, 0x2a, 0x2a},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3f}, {0x15, 0x3f, 0x15}, {0x15, 0x3f, 0x3f},
    {0x3f, 0x15, 0x15}, {0x3f, 0x15, 0x3f}, {0x3f, 0x3f, 0x15}, {0x3f, 0x3f, 0x3f},
};

constexpr std::uint8_t grey_ramp[grey_levels] = {0x00, 0x05, 0x08, 0x0b, 0x0e, 0x11, 0x14, 0x18,
                                                 0x1c, 0x20, 0x24, 0x28, 0x2d, 0x32, 0x38, 0x3f};

// The five levels that one block of the wheel mixes, lowest first: the lowest
// is the block's floor (its saturation), the highest its brightness. Blocks
// run bright, middle, dark; within each, full, half and low saturation.
constexpr std::uint8_t wheel_levels[wheel_blocks][5] = {
    {0x00, 0x10, 0x1f, 0x2f, 0x3f}, {0x1f, 0x27, 0x2f, 0x37, 0x3f}, {0x2d, 0x31, 0x36, 0x3a, 0x3f},
    {0x00, 0x07, 0x0e, 0x15, 0x1c}, {0x0e, 0x11, 0x15, 0x18, 0x1c}, {0x14, 0x16, 0x18, 0x1a, 0x1c},
    {0x00, 0x04, 0x08, 0x0c, 0x10}, {0x08, 0x0a, 0x0c, 0x0e, 0x10}, {0x0b, 0x0c, 0x0d, 0x0f, 0x10},
};

// Which of the five levels each channel takes at each hue: from blue through
// magenta, red, yellow, green and cyan back towards blue, one channel moving
// a step at a time.
constexpr std::uint8_t wheel_steps[wheel_hues][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr std::array<dac_color, vga_palette_colors> build_default_dac() {
    std::array<dac_color, vga_palette_colors> dac{}; // the last 8 entries stay black
    for (int i = 0; i < text_colors; ++i) {
        dac[i] = text_palette[i];
    }
    for (int i = 0; i < grey_levels; ++i) {
        dac[text_colors + i] = {grey_ramp[i], grey_ramp[i], grey_ramp[i]};
    }
    for (int block = 0; block < wheel_blocks; ++block) {
        const std::uint8_t* levels = wheel_levels[block];
        for (int hue = 0; hue < wheel_hues; ++hue) {
            const std::uint8_t* step = wheel_steps[hue];
            dac[wheel_start + block * wheel_hues + hue] = {levels[step[0]], levels[step[1]],
                                                           levels[step[2]]};
        }
    }
    return dac;
}

} // namespace

constinit const std::array<dac_color, vga_palette_colors> vga_default_dac = build_default_dac();

std::uint8_t widen_dac_level(std::uint8_t level) {
    // Adding half the divisor before dividing rounds to the nearest level
    // instead of down.
    return static_cast<std::uint8_t>((level * 255 + dac_level_max / 2) / dac_level_max);
}

rgb_color vga_palette_color(std::uint8_t index) {
    const dac_color& dac = vga_default_dac[index];
    return {widen_dac_level(dac.red), widen_dac_level(dac.green), widen_dac_level(dac.blue)};
}
