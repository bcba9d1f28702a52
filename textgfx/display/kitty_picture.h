// The frame as a kitty graphics protocol image: the picture of the frame's
// shape as a PNG file (f=100) in the VGA colours, base64 in chunks of at most
// 4096 bytes, each chunk its own escape sequence:
//
//   ESC _ G a=T,f=100,q=2,C=1,i=ID,X=x,Y=y,m=1 ; <base64> ST
//   ESC _ G m=1 ; <base64> ST
//   ...
//   ESC _ G m=0 ; <base64> ST
//
// q=2 keeps the terminal from answering into the key input, C=1 from moving
// the cursor (and so from scrolling). One image id throughout, so that a
// redraw and the way out can delete the image by it.
#pragma once

#include <cstdint>
#include <string>

#include "textgfx/display/pixel_layout.h"
#include "textgfx/frame_view.h"

inline constexpr int kitty_picture_id = 320;
inline constexpr std::size_t kitty_chunk_bytes = 4096;

// Appends the cursor move to the picture's cell and the image that shows the
// frame there.
void append_kitty_picture(std::string& out, frame_view frame, const pixel_layout& layout);
// Appends the sequence that deletes the image and its data.
void append_kitty_removal(std::string& out);
