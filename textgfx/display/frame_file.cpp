// The frame's hand-over file, written by glymmer and read by the window
// program.
#include "textgfx/display/frame_file.h"

#include <cstddef>

#include "common/file_io.h"
#include "common/le16.h"

namespace {

// Both sides are bounded before they are multiplied, so the product stays below 2^32. The pixel
// limit itself still passes: 8192 x 8192 is exactly 67108864, while 8193 x 8192 is refused.
bool size_fits(int width, int height) {
    return width >= 1 && height >= 1 && width <= frame_file_max_side &&
           height <= frame_file_max_side &&
           static_cast<long>(width) * height <= frame_file_max_pixels;
}

} // namespace

bool write_frame_file(int descriptor, frame_view frame) {
    // Refusing here leaves the descriptor untouched, and sides of at most 65535 lose nothing in
    // the 16-bit casts below.
    if (frame.pixels == nullptr || !size_fits(frame.width, frame.height)) {
        return false;
    }
    std::uint8_t header[frame_file_header_bytes];
    write_le16(header, static_cast<std::uint16_t>(frame.width));
    write_le16(header + 2, static_cast<std::uint16_t>(frame.height));
    return write_all(descriptor, header, sizeof header) &&
           write_all(descriptor, frame.pixels,
                     static_cast<std::size_t>(frame.width) *
                         static_cast<std::size_t>(frame.height));
}

bool read_frame_file(int descriptor, frame_pixels& frame) {
    std::uint8_t header[frame_file_header_bytes];
    if (read_all(descriptor, header, sizeof header) != frame_file_header_bytes) {
        return false;
    }
    int width = read_le16(header);
    int height = read_le16(header + 2);
    // Checked before the resize, so a header alone cannot demand more than 64 MiB.
    if (!size_fits(width, height)) {
        return false;
    }
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    frame.pixels.resize(count);
    // One byte more than the frame, to see that nothing follows it.
    std::uint8_t beyond = 0;
    // The order matters: the second read must start where the pixels end. After a 2 x 3 header, 5
    // bytes fail the first test and 7 the second.
    if (read_all(descriptor, frame.pixels.data(), count) != static_cast<ssize_t>(count) ||
        read_all(descriptor, &beyond, 1) != 0) {
        frame.pixels.clear();
        return false;
    }
    // Set only on success; after a failure width and height keep their earlier values.
    frame.width = width;
    frame.height = height;
    return true;
}
