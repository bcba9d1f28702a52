// The 320x200 frame as a PNG picture, in the colours of the VGA default
// palette: what --png writes, made from the frame in memory, with no screen
// involved.
#pragma once

#include <cstdint>
#include <vector>

// The bytes of a PNG file showing the frame of 320x200 palette indices pixel
// for pixel. Empty when the picture could not be encoded.
std::vector<std::uint8_t> encode_frame_png(const std::uint8_t* frame);
