// The chart of a font. Each row of 16 codes is a line of text as the
// interpreter sets it: every glyph hangs from the line's top, and its cell,
// framed in a dim colour just outside it, is as wide as the glyph's advance
// and as tall as the font's line, so a blank glyph shows as an empty frame
// and a zero-width one as two touching lines. A glyph taller than the line
// reaches below its frame, as it would on the screen; the row makes room.
//
//   margin
//   header lines (8x8 text)
//   for each row:   code labels ("4A")          8 rows
//                   gap, frame                   label_gap + 1
//                   the line of glyphs           max(line, tallest glyph)
//                   frame, gap                   1 + row_gap
#include "chart/font_chart.h"

#include <algorithm>

namespace {

constexpr int margin = 4;
constexpr int header_pitch = 10;
constexpr int header_gap = 6;
constexpr int label_width = 2 * rom_glyph_size;
constexpr int label_gap = 2;
constexpr int column_gap = 4;
constexpr int row_gap = 4;

int row_count(const sci_font& font) {
    return (font.char_count + chart_columns - 1) / chart_columns;
}

std::string shown_name(const std::string& name) {
    if (name.size() <= chart_max_name_chars) {
        return name;
    }
    return "..." + name.substr(name.size() - (chart_max_name_chars - 3));
}

std::vector<std::string> header_lines(const sci_font& font, const std::string& name) {
    int widest = 0;
    for (int code = 0; code < font.char_count; ++code) {
        widest = std::max(widest, font.glyphs[code].width);
    }
    std::vector<std::string> lines = {shown_name(name)};
    lines.push_back(std::to_string(font.char_count) +
                    (font.char_count == 1 ? " character" : " characters") + ", line height " +
                    std::to_string(font.line_height) + ", widest " + std::to_string(widest));
    if (font.past_end > 0) {
        lines.push_back(std::to_string(font.past_end) +
                        " cut short by the end of the file: codes in red");
    }
    return lines;
}

int tallest_in_row(const sci_font& font, int row) {
    int tallest = 0;
    int end = std::min(font.char_count, (row + 1) * chart_columns);
    for (int code = row * chart_columns; code < end; ++code) {
        tallest = std::max(tallest, font.glyphs[code].height);
    }
    return tallest;
}

void draw_cell(canvas& picture, const sci_font& font, const chart_layout& layout, int code) {
    chart_spot spot = chart_spot_of(layout, code);
    const sci_font_glyph& glyph = font.glyphs[code];
    constexpr char hex_digits[] = "0123456789ABCDEF";
    const char label[3] = {hex_digits[(code >> 4) & 0xF], hex_digits[code & 0xF], '\0'};
    draw_rom_text(picture, spot.label_x, spot.label_y, label,
                  glyph.past_end ? chart_cut_color : chart_label_color);
    frame_box(picture, spot.glyph_x, spot.glyph_y, glyph.width, layout.cell_height,
              chart_cell_color);
    draw_bitmap(picture, spot.glyph_x, spot.glyph_y, font.rows.data() + glyph.rows_at, glyph.width,
                glyph.height, chart_glyph_color);
}

} // namespace

chart_layout lay_out_chart(const sci_font& font, const std::string& name) {
    chart_layout layout;
    layout.header = header_lines(font, name);
    layout.cell_height = std::min(font.line_height, chart_max_cell_height);
    int widest = 0;
    std::size_t longest_line = 0;
    for (int code = 0; code < font.char_count; ++code) {
        widest = std::max(widest, font.glyphs[code].width);
    }
    for (const std::string& line : layout.header) {
        longest_line = std::max(longest_line, line.size());
    }
    // A frame pixel on either side of the widest cell.
    layout.column_pitch = std::max(label_width, widest + 2) + column_gap;
    int grid_width = chart_columns * layout.column_pitch - column_gap;
    int header_width = static_cast<int>(longest_line) * rom_glyph_size;
    layout.width = 2 * margin + std::max(grid_width, header_width);

    int y = margin + static_cast<int>(layout.header.size()) * header_pitch + header_gap;
    for (int row = 0; row < row_count(font); ++row) {
        layout.label_tops.push_back(y);
        int line_top = y + rom_glyph_size + label_gap + 1;
        layout.line_tops.push_back(line_top);
        y = line_top + std::max(layout.cell_height, tallest_in_row(font, row)) + 1 + row_gap;
    }
    layout.height = y - row_gap + margin;
    return layout;
}

chart_spot chart_spot_of(const chart_layout& layout, int code) {
    int row = code / chart_columns;
    int left = margin + (code % chart_columns) * layout.column_pitch;
    return chart_spot{left + 1, layout.line_tops[static_cast<std::size_t>(row)], left,
                      layout.label_tops[static_cast<std::size_t>(row)]};
}

canvas draw_font_chart(const sci_font& font, const std::string& name) {
    chart_layout layout = lay_out_chart(font, name);
    canvas picture = make_canvas(layout.width, layout.height, chart_background);
    for (std::size_t line = 0; line < layout.header.size(); ++line) {
        draw_rom_text(picture, margin, margin + static_cast<int>(line) * header_pitch,
                      layout.header[line].c_str(), chart_label_color);
    }
    for (int code = 0; code < font.char_count; ++code) {
        draw_cell(picture, font, layout, code);
    }
    return picture;
}
