// Writer of the WGT font file. The layout is drawn at the top of wgt_font.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/wgt_limit.h"
#include "convert/sci_font.h"
#include "output/output_file.h"

// The converted font's name unless the user names another: a plain name, so
// the file lies in the current directory.
inline constexpr char wgt_font_file_name[] = "temp.wfn";

inline constexpr char wgt_magic[] = "WGT Font File  "; // 15 characters, no NUL stored
inline constexpr std::size_t wgt_magic_length = 15;
inline constexpr std::size_t wgt_table_offset_at = 15;
inline constexpr std::size_t wgt_first_record_at = 17;
inline constexpr std::size_t wgt_table_bytes = 256;

// The whole WGT font file for the glyphs of codes 0 to 127 of the SCI font,
// with the real table_offset at offset 15, however long. convert_sci_font
// builds no further than the limit; the tests and fuzzers see the whole image.
std::vector<std::uint8_t> build_wgt_image(const sci_font& font);

enum wgt_write_status {
    wgt_write_ok,
    wgt_write_too_large, // the font needs more than wgt_font_max_bytes
    wgt_write_failed,    // the file system refused a create, write, close or rename
};

struct wgt_write_result {
    wgt_write_status status;
    std::string message; // for the user, without a trailing newline; empty on success
    // After a conversion: the converted font open for reading, from its start,
    // owned by the caller; -1 on failure. Where the file was written in place
    // (a device, a FIFO) and cannot be read back, a copy in memory.
    int font_file = -1;
};

// Writes the image whole to a temporary file beside file_name, which then
// replaces file_name in one rename; its mode is set last. On any failure the
// temporary is removed and an earlier file_name is left as it was.
wgt_write_result write_wgt_file(const std::vector<std::uint8_t>& image, const char* file_name);

// Converts the SCI font into file_name, written as any
// output is (output_file.h), never over one of the guarded files. A font too
// large for the format is refused as soon as that is known, with its whole
// size in the message. On success the result holds the converted font open:
// through it the sheet shows the font this run converted, even when another
// run has renamed its own file over this one's name since.
wgt_write_result convert_sci_font(const sci_font& font, const char* file_name = wgt_font_file_name,
                                  const std::vector<guarded_file>& guarded = {});
