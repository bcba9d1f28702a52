// Builds the kitty image: the scaled picture, deflated as a zlib stream, then
// base64 chunks.
//
// The deflate is stb_image_write's, already in the program for the PNG screen
// (stb_write.cpp). zlib would pack faster but larger (at the largest pictures
// about 4 against 11 ms, 58 against 30 KB), and would have to be loaded at run
// time, which a static program can do only with the very C library it was
// built against, or linked in as a copy of zlib, which Debian forbids. The
// smaller stream is also what a remote terminal is glad of.
#include "textgfx/display/kitty_picture.h"

#include <cstdlib>
#include <vector>

#include "textgfx/display/escape_text.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/screen.h"

namespace {

// stb's fastest setting: the picture is long runs of a few colours, which it
// already packs to a small fraction of its size.
constexpr int deflate_quality = 5;

} // namespace

// Declared by stb_image_write only in its implementation part.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len,
                                             int quality);

namespace {

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_base64(std::string& out, const unsigned char* bytes, std::size_t count) {
    std::size_t at = 0;
    for (; at + 3 <= count; at += 3) {
        unsigned group = (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
        out += base64_digits[(group >> 18) & 63];
        out += base64_digits[(group >> 12) & 63];
        out += base64_digits[(group >> 6) & 63];
        out += base64_digits[group & 63];
    }
    std::size_t rest = count - at;
    if (rest > 0) {
        unsigned group = bytes[at] << 16;
        if (rest == 2) {
            group |= bytes[at + 1] << 8;
        }
        out += base64_digits[(group >> 18) & 63];
        out += base64_digits[(group >> 12) & 63];
        out += rest == 2 ? base64_digits[(group >> 6) & 63] : '=';
        out += '=';
    }
}

// The picture deflated as a zlib stream, or empty where that fails (only for
// want of memory).
std::vector<unsigned char> deflate_picture(const std::string& rgb) {
    int packed_size = 0;
    unsigned char* packed =
        stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(rgb.data())),
                           static_cast<int>(rgb.size()), &packed_size, deflate_quality);
    if (packed == nullptr) {
        return {};
    }
    std::vector<unsigned char> bytes(packed, packed + packed_size);
    std::free(packed);
    return bytes;
}

} // namespace

std::string make_picture_rgb(const std::uint8_t* frame, int width, int height) {
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] = frame_column_at(x, width);
    }
    std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
    std::string rgb(row_bytes * static_cast<std::size_t>(height), '\0');
    int previous_source = -1;
    for (int y = 0; y < height; ++y) {
        int source = frame_row_at(y, height);
        char* row = rgb.data() + row_bytes * static_cast<std::size_t>(y);
        if (source == previous_source) {
            // A frame row taller than one picture row: the same bytes again.
            std::copy(row - row_bytes, row, row);
            continue;
        }
        previous_source = source;
        const std::uint8_t* frame_row = frame + source * screen_width;
        for (int x = 0; x < width; ++x) {
            rgb_color color = vga_palette_color(frame_row[columns[static_cast<std::size_t>(x)]]);
            row[3 * x] = static_cast<char>(color.red);
            row[3 * x + 1] = static_cast<char>(color.green);
            row[3 * x + 2] = static_cast<char>(color.blue);
        }
    }
    return rgb;
}

void append_kitty_picture(std::string& out, const std::uint8_t* frame, const pixel_layout& layout) {
    std::string rgb = make_picture_rgb(frame, layout.width, layout.height);
    std::vector<unsigned char> packed = deflate_picture(rgb);
    bool deflated = !packed.empty();
    std::string encoded;
    if (deflated) {
        encoded.reserve((packed.size() + 2) / 3 * 4);
        append_base64(encoded, packed.data(), packed.size());
    } else {
        encoded.reserve((rgb.size() + 2) / 3 * 4);
        append_base64(encoded, reinterpret_cast<const unsigned char*>(rgb.data()), rgb.size());
    }

    append_cursor_move(out, layout.row, layout.column);
    out.reserve(out.size() + encoded.size() + encoded.size() / kitty_chunk_bytes * 16 + 128);
    for (std::size_t at = 0; at < encoded.size(); at += kitty_chunk_bytes) {
        bool last = at + kitty_chunk_bytes >= encoded.size();
        out += "\x1b_G";
        if (at == 0) {
            out += deflated ? "a=T,f=24,o=z,q=2,C=1,i=" : "a=T,f=24,q=2,C=1,i=";
            append_number(out, kitty_picture_id);
            out += ",s=";
            append_number(out, layout.width);
            out += ",v=";
            append_number(out, layout.height);
            out += ",X=";
            append_number(out, layout.x_in_cell);
            out += ",Y=";
            append_number(out, layout.y_in_cell);
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(encoded, at, kitty_chunk_bytes);
        out += "\x1b\\";
    }
}

void append_kitty_removal(std::string& out) {
    out += "\x1b_Ga=d,d=I,q=2,i=";
    append_number(out, kitty_picture_id);
    out += "\x1b\\";
}
