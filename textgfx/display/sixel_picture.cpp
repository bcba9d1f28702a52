// Builds the sixel image from the frame: its colours, then band after band.
#include "textgfx/display/sixel_picture.h"

#include <array>
#include <vector>

#include "textgfx/display/escape_text.h"
#include "textgfx/display/vga_palette.h"

namespace {

constexpr int band_rows = 6;
// Shorter runs cost fewer bytes written out than as "!n".
constexpr int shortest_counted_run = 4;

// Sixel colours are percentages; the nearest one to an 8-bit channel.
int percent_of(std::uint8_t channel) {
    return (channel * 100 + 127) / 255;
}

void append_run(std::string& out, char sixel, int count) {
    if (count >= shortest_counted_run) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// One colour's pass over a band: its bits per column, runs joined, the
// trailing empty columns left out.
void append_pass(std::string& out, const std::uint8_t* bits, int width) {
    int end = width;
    while (end > 0 && bits[end - 1] == 0) {
        --end;
    }
    int x = 0;
    while (x < end) {
        int run = 1;
        while (x + run < end && bits[x + run] == bits[x]) {
            ++run;
        }
        append_run(out, static_cast<char>('?' + bits[x]), run);
        x += run;
    }
}

} // namespace

void append_sixel_picture(std::string& out, frame_view frame, const pixel_layout& layout) {
    int width = layout.width;
    int height = layout.height;

    // Registers in order of first use by palette index, so the output does
    // not depend on where a colour first appears.
    std::array<int, vga_palette_colors> register_of;
    register_of.fill(-1);
    std::size_t frame_pixels = static_cast<std::size_t>(frame.width) * frame.height;
    for (std::size_t i = 0; i < frame_pixels; ++i) {
        register_of[frame.pixels[i]] = 0;
    }
    std::vector<std::uint8_t> indices;
    for (int index = 0; index < vga_palette_colors; ++index) {
        if (register_of[static_cast<std::size_t>(index)] == 0) {
            register_of[static_cast<std::size_t>(index)] = static_cast<int>(indices.size());
            indices.push_back(static_cast<std::uint8_t>(index));
        }
    }

    // The image starts at the cell's corner; the picture's place inside the
    // cell is left transparent above and to its left.
    int left = layout.x_in_cell;
    int top = layout.y_in_cell;
    int image_width = left + width;
    int image_height = top + height;
    append_cursor_move(out, layout.row, layout.column);
    out += "\x1bP9;1q\"1;1;";
    append_number(out, image_width);
    out += ';';
    append_number(out, image_height);
    for (std::size_t r = 0; r < indices.size(); ++r) {
        rgb_color color = vga_palette_color(indices[r]);
        out += '#';
        append_number(out, static_cast<int>(r));
        out += ";2;";
        append_number(out, percent_of(color.red));
        out += ';';
        append_number(out, percent_of(color.green));
        out += ';';
        append_number(out, percent_of(color.blue));
    }

    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] = frame_column_at(x, width, frame.width);
    }
    std::size_t colors = indices.size();
    auto row_bits = static_cast<std::size_t>(image_width);
    std::vector<std::uint8_t> bits(colors * row_bits);
    std::vector<bool> used(colors);
    for (int band_top = 0; band_top < image_height; band_top += band_rows) {
        if (band_top > 0) {
            // After the last band no '-': it would move the sixel cursor a
            // band further down, past the picture.
            out += '-';
        }
        std::fill(bits.begin(), bits.end(), 0);
        std::fill(used.begin(), used.end(), false);
        for (int dy = 0; dy < band_rows && band_top + dy < image_height; ++dy) {
            int y = band_top + dy - top;
            if (y < 0) {
                continue;
            }
            const std::uint8_t* source =
                frame.pixels +
                static_cast<std::size_t>(frame_row_at(y, height, frame.height)) * frame.width;
            for (int x = 0; x < width; ++x) {
                auto r = static_cast<std::size_t>(
                    register_of[source[columns[static_cast<std::size_t>(x)]]]);
                bits[r * row_bits + static_cast<std::size_t>(left + x)] |=
                    static_cast<std::uint8_t>(1 << dy);
                used[r] = true;
            }
        }
        bool first_pass = true;
        for (std::size_t r = 0; r < colors; ++r) {
            if (!used[r]) {
                continue;
            }
            if (!first_pass) {
                out += '$';
            }
            first_pass = false;
            out += '#';
            append_number(out, static_cast<int>(r));
            append_pass(out, bits.data() + r * row_bits, image_width);
        }
    }
    out += "\x1b\\";
}
