// The actions --bdf FILE FONT and --from-bdf BDF FILE: an SCI font of 1 to
// 256 characters out as a BDF font, and a BDF font in as an SCI font file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/code_page.h"
#include "output/output_file.h"

// Writes the SCI font in the bytes (as an extraction tool saves it: 0x87
// 0x00, then the resource, taken from a file or from a game's archive) to
// bdf_file as a BDF font, its glyphs named by the page's characters where
// there is a page. font_name names it in messages and makes the BDF's
// family name. guarded holds the files the run read besides (a game's).
// Returns the exit status.
int export_bdf_font(const std::uint8_t* bytes, std::size_t length, const char* font_name,
                    const char* bdf_file, const code_page* page,
                    std::vector<guarded_file> guarded = {});

// Loads the code page that --encoding names into page, where it names one.
// 0, or the status of a wrong command line after a message naming the page.
int load_bdf_code_page(const char* encoding, code_page* page);

// --bdf FILE FONT with FONT a file; encoding, the code page's name, or null.
int run_export_bdf(const char* font_path, const char* bdf_file, const char* encoding);

// --from-bdf BDF FILE: reads the BDF font, its characters taken to codes
// through the named code page where encoding is not null, and writes it to
// sci_file as an SCI font. Returns the exit status.
int run_import_bdf(const char* bdf_path, const char* sci_file, const char* encoding);
