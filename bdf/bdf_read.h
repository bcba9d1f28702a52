// The strict reader of a BDF font (2.1, or 2.2 as FontForge may mark it).
// The format is described at the top of bdf_read.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "bdf/bdf_font.h"
#include "common/code_page.h"

// The longest BDF file read. A whole Unicode font rendered by otf2bdf at a
// large size is a few megabytes; anything past this is no font to put into
// a game.
inline constexpr std::size_t bdf_max_file_bytes = 64u << 20;

// The largest BBX side and FONTBOUNDINGBOX side read. No SCI cell is more
// than 255; a BDF of larger glyphs is read, so that the refusal can name them.
inline constexpr int bdf_max_bbx_side = 4096;

struct bdf_read_error {
    int line;            // the line at fault, from 1
    std::string message; // for the user, without the line or a trailing newline
};

// Reads the whole BDF text into font. False on the first fault, which error
// then describes; font is then partly filled and of no use. Memory grows
// only with what the text holds: every glyph and row taken is in it. Every
// glyph is read and checked, but only those of the codes 0 to 255 are kept.
//
// Without a page, a glyph's code is its ENCODING. With one, the font's
// ENCODINGs are Unicode characters (CHARSET_REGISTRY "ISO10646"), each
// taken to the code the page gives it; "ENCODING -1 CODE" is the code
// itself, for a code that the page leaves without a character.
bool read_bdf_font(const char* text, std::size_t length, bdf_font* font, bdf_read_error* error,
                   const code_page* page = nullptr);
