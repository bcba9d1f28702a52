// Writer of a BDF 2.1 font from an SCI font held as a value. What goes into
// the file is described at the top of bdf_write.cpp.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "convert/sci_font.h"

// The BDF text of the font. name is the font's file name, from which the
// family name of the XLFD FONT name is made; its folders are dropped.
// Without a page each glyph's ENCODING is its code; with one, the Unicode
// character that the page gives the code, so that a font editor shows the
// letters the game means.
std::string write_bdf_font(const sci_font& font, const char* name, const code_page* page = nullptr);

// The codes of the glyphs that have bits set in a row's last byte past
// their width. Such bits are no pixel and BDF has no place for them, so a
// BDF of the font leaves them out and the font does not come back byte for
// byte.
std::vector<int> codes_with_padding_bits(const sci_font& font);
