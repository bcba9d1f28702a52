// PNG pictures read back by libpng, a decoder that is not the program's own
// encoder, as RGB whatever colour type the file holds.
#pragma once

#include <cstddef>

#include "support/test_support.h"

struct decoded_png {
    bool ok = false; // false when libpng could not read the file
    int width = 0;
    int height = 0;
    byte_vector rgb; // 3 bytes a pixel, row after row
};

decoded_png decode_png(const std::uint8_t* file, std::size_t size);
inline decoded_png decode_png(const byte_vector& file) {
    return decode_png(file.data(), file.size());
}
