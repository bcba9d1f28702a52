// What the benchmarks and the allocation check share: the real fonts beside
// the project, WGT fonts built in code, and a scratch directory for temp.wfn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "textgfx/font_file.h"

// The valid real fonts beside the project, then the sample font; only those
// that exist, in name order.
std::vector<std::filesystem::path> find_real_fonts();

// The codes that a square font gives a shape; the others are 0 x 0. Only a
// few, so that even 72 x 72 glyphs keep every offset within 16 bits.
inline constexpr int square_first_code = 64;
inline constexpr int square_code_count = 32;

// A WGT font file whose glyphs of the codes above are all width x height, the
// row bytes 0xA5 and 0x5A in turn, so that half the pixels of a glyph are ink
// and no bit can be guessed from the one before.
std::vector<std::uint8_t> build_square_font(int width, int height);

// A font_image over bytes that the caller keeps alive.
font_image view_font(const std::vector<std::uint8_t>& bytes);

// Converts the SCI font into temp.wfn in the current directory. False when
// the font fails the check or the write fails.
bool convert_to_temp_wfn(const std::filesystem::path& sci_font);

// A fresh directory under the system's temporary directory becomes the
// current one, so that temp.wfn lands there; leave_scratch_directory removes it.
void enter_scratch_directory();
void leave_scratch_directory();

// Standard input from /dev/null, so that the headless key read ends at once.
void read_keys_from_null();
