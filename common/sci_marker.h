// The first byte of an SCI font as an extraction tool saves it in a file of
// its own: the resource type of a font (7) with bit 7 set, followed by 0x00.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t sci_font_marker = 0x87;
