// The display as a PNG file: the frame that another screen would show is
// written to the file the user named, in the colours of the VGA default
// palette, and the wait for a key ends at once.
//
// stb_image_write encodes the picture, compiled into the program (see
// stb_write.cpp), so no run loads a library for it. libpng's static archive
// would not do as well: it calls pow and floor, glibc's libm cannot be linked
// statically into a dynamically linked program, and so every run would load
// libm.so.
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/replace_file.h"
#include "textgfx/display/backends.h"
#include "textgfx/display/kitty_picture.h"
#include "textgfx/screen.h"

namespace {

constexpr int rgb_channels = 3;

const std::uint8_t* png_frame = nullptr;
const char* png_path = nullptr;
std::string png_failure_text;

// The encoder hands over the file in pieces; they are gathered in memory so
// that the file is written and replaced in one go.
void gather_encoded(void* context, void* data, int size) {
    auto* file = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file->insert(file->end(), bytes, bytes + (size > 0 ? size : 0));
}

// Encodes the frame and puts it in place of the named file, as temp.wfn is
// written: an earlier file stays whole until the new one is complete.
void write_png_file(const std::uint8_t* frame) {
    // The kitty picture's colours at the frame's own size: one pixel each.
    std::string pixels = make_picture_rgb(frame, screen_width, screen_height);
    std::vector<std::uint8_t> encoded;
    if (stbi_write_png_to_func(gather_encoded, &encoded, screen_width, screen_height, rgb_channels,
                               pixels.data(), screen_width * rgb_channels) == 0) {
        png_failure_text =
            std::string("cannot write ") + png_path + ": the picture could not be encoded";
        return;
    }
    png_failure_text = replace_file({encoded}, png_path);
}

} // namespace

void png_open(const std::uint8_t* frame, const char* path) {
    png_frame = frame;
    png_path = path;
    png_failure_text.clear();
}

int png_wait_for_key() {
    if (png_path == nullptr || png_frame == nullptr) {
        png_failure_text = "cannot write a PNG: no file was named";
        return 0;
    }
    write_png_file(png_frame);
    return 0;
}

void png_close() {
    png_frame = nullptr;
}

const char* png_failure() {
    return png_failure_text.c_str();
}
