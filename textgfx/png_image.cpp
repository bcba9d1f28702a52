// The frame as a PNG file's bytes.
//
// stb_image_write encodes the picture, compiled into the program (see
// display/stb_write.cpp), so no run loads a library for it.
#define STBI_WRITE_NO_STDIO
#include "textgfx/png_image.h"

#include <stb/stb_image_write.h>

#include <string>

#include "textgfx/display/kitty_picture.h"
#include "textgfx/screen.h"

namespace {

constexpr int rgb_channels = 3;

// The encoder hands over the file in pieces; they are gathered in memory so
// that the file can be written and replaced in one go.
void gather_encoded(void* context, void* data, int size) {
    auto* file = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file->insert(file->end(), bytes, bytes + (size > 0 ? size : 0));
}

} // namespace

std::vector<std::uint8_t> encode_frame_png(const std::uint8_t* frame) {
    // The kitty picture's colours at the frame's own size: one pixel each.
    std::string pixels = make_picture_rgb(frame, screen_width, screen_height);
    std::vector<std::uint8_t> encoded;
    if (stbi_write_png_to_func(gather_encoded, &encoded, screen_width, screen_height, rgb_channels,
                               pixels.data(), screen_width * rgb_channels) == 0) {
        encoded.clear();
    }
    return encoded;
}
