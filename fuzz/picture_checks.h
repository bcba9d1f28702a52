// The checks of the chart and the text proof, for their fuzz targets and the
// test program. Each returns an empty string when it held, else what failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Arbitrary bytes as a font for the chart: read as an SCI font of 1 to 256
// characters where the marker and the count allow it, then charted. Every
// glyph's pixels, as this file's own reading of the bytes finds them, stand
// in its cell on the grid, and no pixel of the glyph colour anywhere else.
std::string check_chart_input(const std::uint8_t* data, std::size_t size);

// Two bytes of box width (little-endian, modulo 1024, 0 for none), two of
// font length (cut to what follows), the font, then any bytes as the text:
// set in the font through CP437. The picture holds only its three colours,
// leaves the margins' top and left edges clear of ink, and every character
// that the page or the font lacks (found from the page's table here) is
// noted once; a broken word is wider than the box.
std::string check_proof_input(const std::uint8_t* data, std::size_t size);
inline constexpr std::size_t proof_control_bytes = 4;
