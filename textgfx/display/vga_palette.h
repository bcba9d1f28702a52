// The colours that mode 0x13 loads into the VGA's DAC on a mode switch, as the
// window shows them. No SDL here, so the tests can check every entry.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int vga_palette_colors = 256;
// The DAC keeps 6 bits per channel, 0 to 63.
inline constexpr int dac_level_max = 63;

struct dac_color {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct rgb_color {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The default DAC table, 6-bit levels: the 16 text colours, 16 greys, nine
// blocks of 24 hues, and 8 blacks.
extern const std::array<dac_color, vga_palette_colors> vga_default_dac;

// A 6-bit DAC level as an 8-bit channel: the nearest of the 256 levels to the
// same fraction of full scale, so 0 stays 0, 63 becomes 255, and the text
// colours' one-third and two-thirds levels (21, 42) become exactly 85 and 170.
std::uint8_t widen_dac_level(std::uint8_t level);

// Palette entry `index` of the default table, widened to 8 bits a channel.
rgb_color vga_palette_color(std::uint8_t index);
