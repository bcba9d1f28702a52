// The chart: every glyph of a font of 1 to 256 characters in a grid of 16
// columns, each with its code in hex and its cell (the advance by the line
// height), under a header that names the font. Drawn into a canvas as large
// as the font needs; no screen is involved.
#pragma once

#include <string>
#include <vector>

#include "convert/sci_font.h"
#include "textgfx/canvas.h"

inline constexpr int chart_columns = 16;
// No glyph is taller than 255 rows, so a line height beyond that (a damaged
// header) is drawn cut to it; the header still gives it as it is.
inline constexpr int chart_max_cell_height = 255;
// Of a longer name only its end is shown, where the file's own name is.
inline constexpr std::size_t chart_max_name_chars = 48;

// The chart's colours, of the VGA default palette: the glyphs white, the
// cells dark grey, the codes and the header light grey, the codes of glyphs
// cut short by the file's end light red, on black.
inline constexpr std::uint8_t chart_background = 0;
inline constexpr std::uint8_t chart_glyph_color = 15;
inline constexpr std::uint8_t chart_cell_color = 8;
inline constexpr std::uint8_t chart_label_color = 7;
inline constexpr std::uint8_t chart_cut_color = 12;

// Where everything goes: the canvas, and for each row of 16 codes the top
// of its code labels and of its glyph line.
struct chart_layout {
    int width = 0;
    int height = 0;
    int column_pitch = 0; // from one column's left edge to the next one's
    int cell_height = 0;  // the line height as drawn
    std::vector<std::string> header;
    std::vector<int> label_tops; // one per row of 16 codes
    std::vector<int> line_tops;  // the tops of the row's glyphs
};

chart_layout lay_out_chart(const sci_font& font, const std::string& name);

// The top left pixel of the glyph of code (its cell) and of its hex code.
struct chart_spot {
    int glyph_x;
    int glyph_y;
    int label_x;
    int label_y;
};
chart_spot chart_spot_of(const chart_layout& layout, int code);

// The whole chart of the font, named as the user named it.
canvas draw_font_chart(const sci_font& font, const std::string& name);
