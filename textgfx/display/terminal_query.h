// What the terminal can show, learned from its answers rather than from its
// name. Every question goes out in one write that ends with Primary Device
// Attributes, which every terminal answers: its reply comes last, so once it
// has arrived any answer not seen is one that will never come.
//
// The questions, and the answers this reader takes (ESC is 0x1b, ST is ESC \,
// numbers are decimal):
//
//   kitty graphics query   ESC _ G i=31,a=q,... ; AAAA ST
//                          -> ESC _ G i=31 ; OK ST        (or an error text)
//   sixel geometry         ESC [ ? 2 ; 1 ; 0 S            (XTSMGRAPHICS, read)
//                          -> ESC [ ? 2 ; 0 ; width ; height S
//   text area in pixels    ESC [ 14 t  -> ESC [ 4 ; height ; width t
//   cell in pixels         ESC [ 16 t  -> ESC [ 6 ; height ; width t
//   device attributes      ESC [ c     -> ESC [ ? class ; attribute ; ... c
//                                         (attribute 4: sixel graphics)
//
// The window size questions go out only when the window size ioctl gives no
// pixel size. Everything here is pure: bytes in, findings out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The id of the kitty query image; its answer names it.
inline constexpr int kitty_query_id = 31;

// The bytes of the query; with_pixel_size adds the CSI 14 t and CSI 16 t
// questions.
std::string make_terminal_query(bool with_pixel_size);

// What the answers said. Zero means not answered.
struct terminal_answers {
    bool attributes_seen = false; // the device attributes reply, always last
    bool kitty = false;           // the kitty query answered OK
    bool sixel = false;           // attribute 4 in the device attributes
    int sixel_max_width = 0;
    int sixel_max_height = 0;
    int area_pixel_width = 0; // the text area, CSI 14 t
    int area_pixel_height = 0;
    int cell_pixel_width = 0; // one cell, CSI 16 t
    int cell_pixel_height = 0;
    bool stray_bytes = false; // bytes that belong to no answer
    // The length of an answer cut off at the end: its start, which the rest,
    // still on its way, completes.
    std::size_t unfinished_bytes = 0;
};

// Reads the answers in bytes[0, count). Bytes after the device attributes
// reply are not looked at; an answer cut off at the end counts as not given.
terminal_answers read_terminal_answers(const std::uint8_t* bytes, std::size_t count);

// How the bytes at the start of a buffer stand to the answers above, for the
// key reader, which must not take a late answer for a key.
enum answer_shape {
    answer_not,      // no answer starts here
    answer_partial,  // the start of an answer; more bytes may complete it
    answer_complete, // a whole answer, `length` bytes long
};
struct answer_match {
    answer_shape shape;
    std::size_t length;
};
answer_match match_terminal_answer(const std::uint8_t* bytes, std::size_t count);
