#include "convert/sci_font.h"

std::uint16_t sci_glyph_offsets[sci_glyph_count];
sci_check_result check_sci_font(const char*) { return sci_font_missing; }
sci_check_result check_sci_stream(std::FILE*) { return sci_font_missing; }
void close_sci_font() {}
sci_glyph_size read_sci_glyph_size(int) { return {0, 0}; }
void read_sci_glyph_rows(std::uint8_t*, int, int) {}
