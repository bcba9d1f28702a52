// The display as a PNG file: the frame that another screen would show is
// written to the file the user named, in the colours of the VGA default
// palette, and the wait for a key ends at once.
//
// stb_image_write encodes the picture. It is compiled into the program, so a
// run that writes no PNG maps nothing more for it, and it needs nothing of
// libm, which libpng's static archive would make every run load as a shared
// library.
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "textgfx/display/backends.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/screen.h"

namespace {

constexpr int rgb_channels = 3;

const std::uint8_t* png_frame = nullptr;
const char* png_path = nullptr;
std::string png_failure_text;

// Where the encoder's bytes go, and the first error met on the way.
struct png_output {
    int descriptor;
    int error;
};

// The encoder hands over the whole file in one piece; a short write is
// retried until the file system refuses.
void write_encoded(void* context, void* data, int size) {
    png_output* output = static_cast<png_output*>(context);
    const char* at = static_cast<const char*>(data);
    std::size_t left = size > 0 ? static_cast<std::size_t>(size) : 0;
    while (left > 0 && output->error == 0) {
        ssize_t written = write(output->descriptor, at, left);
        if (written < 0) {
            if (errno != EINTR) {
                output->error = errno;
            }
            continue;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::vector<std::uint8_t> frame_in_rgb(const std::uint8_t* frame) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frame_buffer_bytes) * rgb_channels);
    for (int i = 0; i < frame_buffer_bytes; ++i) {
        rgb_color colour = vga_palette_color(frame[i]);
        pixels[static_cast<std::size_t>(i) * rgb_channels] = colour.red;
        pixels[static_cast<std::size_t>(i) * rgb_channels + 1] = colour.green;
        pixels[static_cast<std::size_t>(i) * rgb_channels + 2] = colour.blue;
    }
    return pixels;
}

// The mode that fopen would give a new file: 0666 less the umask, which can
// only be read by setting it, so it is put straight back.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void fail(const char* action, const std::string& reason, const std::string& temporary_name) {
    if (!temporary_name.empty()) {
        unlink(temporary_name.c_str());
    }
    png_failure_text = std::string("cannot ") + action + " " + png_path + ": " + reason;
}

// Writes the picture beside the named file and renames it into place, as
// temp.wfn is written, so that an earlier file stays whole until the new one
// is complete.
void write_png_file(const std::uint8_t* frame) {
    std::string temporary_name = std::string(png_path) + ".XXXXXX";
    int descriptor = mkstemp(temporary_name.data());
    if (descriptor < 0) {
        fail("create a temporary file for", std::strerror(errno), "");
        return;
    }
    png_output output = {descriptor, 0};
    if (fchmod(descriptor, new_file_mode()) != 0) {
        output.error = errno;
    }
    std::vector<std::uint8_t> pixels = frame_in_rgb(frame);
    bool encoded = output.error != 0 ||
                   stbi_write_png_to_func(write_encoded, &output, screen_width, screen_height,
                                          rgb_channels, pixels.data(),
                                          screen_width * rgb_channels) != 0;
    if (close(descriptor) != 0 && output.error == 0) {
        output.error = errno;
    }
    if (output.error != 0) {
        fail("write", std::strerror(output.error), temporary_name);
        return;
    }
    if (!encoded) {
        fail("write", "the picture could not be encoded", temporary_name);
        return;
    }
    if (std::rename(temporary_name.c_str(), png_path) != 0) {
        fail("replace", std::strerror(errno), temporary_name);
    }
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
