#include "png/png_palette.h"

namespace {

// Each source pixel once: a picture larger than the source shows a column
// or a row on several of its own, and the lists are in order.
std::vector<int> each_once(const std::vector<int>& sources) {
    std::vector<int> distinct;
    distinct.reserve(sources.size());
    for (int source : sources) {
        if (distinct.empty() || distinct.back() != source) {
            distinct.push_back(source);
        }
    }
    return distinct;
}

} // namespace

png_palette palette_shown(frame_view frame, const std::vector<int>& columns,
                          const std::vector<int>& rows) {
    std::array<bool, vga_palette_colors> used{};
    std::vector<int> shown_columns = each_once(columns);
    for (int row : each_once(rows)) {
        const std::uint8_t* pixels =
            frame.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width);
        for (int column : shown_columns) {
            used[pixels[column]] = true;
        }
    }
    png_palette palette;
    for (int index = 0; index < vga_palette_colors; ++index) {
        if (used[static_cast<std::size_t>(index)]) {
            palette.slot_of[static_cast<std::size_t>(index)] =
                static_cast<std::uint8_t>(palette.count);
            palette.index_at[static_cast<std::size_t>(palette.count)] =
                static_cast<std::uint8_t>(index);
            ++palette.count;
        }
    }
    while ((1 << palette.bits) < palette.count) {
        palette.bits *= 2;
    }
    return palette;
}

std::size_t packed_row_bytes(int width, const png_palette& palette) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(palette.bits) + 7) / 8;
}

void pack_row(const std::uint8_t* pixels, int width, const png_palette& palette,
              std::uint8_t* out) {
    int pixels_a_byte = 8 / palette.bits;
    for (int x = 0; x < width; x += pixels_a_byte) {
        unsigned byte = 0;
        for (int i = 0; i < pixels_a_byte; ++i) {
            unsigned slot = x + i < width ? palette.slot_of[pixels[x + i]] : 0;
            byte = (byte << palette.bits) | slot;
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
}
