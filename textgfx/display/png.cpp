// The display as a PNG file: the frame that another screen would show is
// written to the file the user named, in the colours of the VGA default
// palette, and the wait for a key ends at once.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/replace_file.h"
#include "textgfx/display/backends.h"
#include "textgfx/png_image.h"

namespace {

const std::uint8_t* png_frame = nullptr;
const char* png_path = nullptr;
std::string png_failure_text;

// Encodes the frame and puts it in place of the named file, as temp.wfn is
// written: an earlier file stays whole until the new one is complete.
void write_png_file(const std::uint8_t* frame) {
    std::vector<std::uint8_t> encoded = encode_frame_png(frame);
    if (encoded.empty()) {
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
