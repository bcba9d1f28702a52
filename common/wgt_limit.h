// The longest WGT font file, for the writer and the loader alike: the file's
// offsets are 16-bit words, and the toolkit's loader refuses anything longer.
#pragma once

#include <cstddef>

inline constexpr std::size_t wgt_font_max_bytes = 65532;
