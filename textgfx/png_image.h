// The 320x200 frame as a PNG picture, in the colours of the VGA default
// palette: what --png writes, made from the frame in memory, with no screen
// involved; and the same at any size, as the kitty picture sends it.
//
// The picture is an indexed PNG with as few bits a pixel as its colours
// need: a sheet of two colours is 1 bit a pixel, 40 bytes a frame row. Its
// palette holds exactly the VGA colours the picture shows, so any reader gets
// them back unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "textgfx/frame_view.h"

// The bytes of a PNG file showing the frame of 320x200 palette indices pixel
// for pixel. A buffer that cannot be had throws std::bad_alloc.
std::vector<std::uint8_t> encode_frame_png(const std::uint8_t* frame);

// The frame scaled to width x height, nearest neighbour as the terminal
// pictures show it (frame_column_at, frame_row_at), as the bytes of a PNG
// file. Empty for a side of 0 or less or of more than 65536 pixels, which
// no screen asks for; std::bad_alloc as above.
std::vector<std::uint8_t> encode_picture_png(const std::uint8_t* frame, int width, int height);

// A frame of any size (the sheet's, a chart, a text proof) pixel for pixel as
// the bytes of a PNG file; the 320x200 frame as encode_frame_png makes it.
// Empty for a side of 0 or less or of more than 65536 pixels.
std::vector<std::uint8_t> encode_view_png(frame_view frame);
