// Writer of an SCI font file from a font held as a value. The layout is
// drawn at the top of sci_font_write.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/sci_font.h"

// The most bytes an SCI resource can hold: the resource archive keeps its
// sizes in 16-bit words. The file is two bytes longer.
inline constexpr std::size_t sci_max_resource_bytes = 0xFFFF;

// The bytes the file of the font would take, header included.
std::size_t sci_font_file_size(const sci_font& font);

// The whole file of the font: 0x87 0x00, then the resource. The caller
// checks sci_font_file_size against sci_max_resource_bytes + 2 first; a
// larger font is built all the same, its offsets cut to 16 bits.
std::vector<std::uint8_t> build_sci_font_file(const sci_font& font);
