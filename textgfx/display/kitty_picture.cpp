// Builds the kitty image: the scaled picture as a PNG file, then base64
// chunks.
//
// The picture travels as a PNG file (f=100) of as few bits a pixel as its
// colours need, made by the PNG writer (png/): the sheet of two colours at
// 1920x1440 is 1 bit a pixel, 347 KB before deflating and a few KB after,
// where 24-bit colour would be 8 MB to deflate. The terminal reads the PNG's
// palette back to the same colours.
#include "textgfx/display/kitty_picture.h"

#include <vector>

#include "png/png_writer.h"
#include "textgfx/display/escape_text.h"
#include "textgfx/screen.h"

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

} // namespace

void append_kitty_picture(std::string& out, frame_view frame, const pixel_layout& layout) {
    std::vector<std::uint8_t> png = encode_scaled_png(frame, layout.width, layout.height);
    std::string encoded;
    encoded.reserve((png.size() + 2) / 3 * 4);
    append_base64(encoded, png.data(), png.size());

    append_cursor_move(out, layout.row, layout.column);
    out.reserve(out.size() + encoded.size() + encoded.size() / kitty_chunk_bytes * 16 + 128);
    for (std::size_t at = 0; at < encoded.size(); at += kitty_chunk_bytes) {
        bool last = at + kitty_chunk_bytes >= encoded.size();
        out += "\x1b_G";
        if (at == 0) {
            // A PNG file gives its own size.
            out += "a=T,f=100,q=2,C=1,i=";
            append_number(out, kitty_picture_id);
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
