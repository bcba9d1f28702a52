// Writer of a BDF 2.1 font from an SCI font held as a value. What goes into
// the file is described at the top of bdf_write.cpp.
#pragma once

#include <string>

#include "convert/sci_font.h"

// The BDF text of the font. name is the font's file name, from which the
// family name of the XLFD FONT name is made; its folders are dropped.
std::string write_bdf_font(const sci_font& font, const char* name);
