// The checks behind the fuzz targets. Each takes one input as the fuzzer or a
// replayed regression file gives it and returns an empty string when every
// check held, or a description of the first one that failed. The libFuzzer
// entries abort on a failure; the test program replays the kept inputs through
// the same functions.
//
// The expectations are worked out here from the bytes alone, by readers and a
// per-pixel renderer of this file's own, so that a fault in the library cannot
// hide by agreeing with itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a libFuzzer entry does with a failure: print it and abort, so that the
// fuzzer keeps the input.
void abort_on_failure(const char* target, const std::string& failure);

// Arbitrary bytes as an SCI font through the stream check and the converter.
std::string check_convert_input(const std::uint8_t* data, std::size_t size);

// A drawing program (see draw_control_bytes) followed by arbitrary bytes as a
// WGT font: single glyphs, texts and measures against the reference renderer.
std::string check_draw_input(const std::uint8_t* data, std::size_t size);

// Arbitrary bytes as the font file of a whole headless run of the program.
std::string check_sheet_input(const std::uint8_t* data, std::size_t size);

// The same with the font at a path of the caller's choice, relative to the
// directory of the run; the title must show it upper-cased and cut to fit.
std::string check_sheet_run(const std::uint8_t* data, std::size_t size,
                            const std::string& font_path);

// Two bytes that choose where to cut (little-endian, modulo the length of the
// rest plus one; the top four bits also choose a pause of 0 to 225 ms), then
// the bytes a terminal sent back to its query: the reader of the answers and
// the key reader's matcher against a reference reading of their own, whole
// and cut in two, and the answer stream fed the bytes whole and in two timed
// pieces.
std::string check_query_input(const std::uint8_t* data, std::size_t size);
inline constexpr std::size_t query_cut_bytes = 2;

// The WGT image that the converter must produce for these SCI font bytes, as
// an independent reading of them works it out. Only meaningful for bytes that
// pass the check (marker 0x87, count 128).
std::vector<std::uint8_t> expected_wgt_image(const std::uint8_t* data, std::size_t size);

// What the check of the SCI font reader must say about these bytes: 0 for a
// font, 1 for a wrong marker, 2 for a wrong count.
int expected_sci_check(const std::uint8_t* data, std::size_t size);

// The drawing input starts with a fixed control block; the font follows it.
//   0          flags: bit 0 draws with no font (rom_font_8x8), bit 1 takes the
//              clip window from bytes 2 to 9
//   1          text colour
//   2..9       clip window left, top, right, bottom, 16-bit each, taken
//              modulo the screen size so it stays on the frame
//   10         operation count, modulo draw_max_operations + 1
//   11..       draw_max_operations operations of draw_operation_bytes each:
//              kind (modulo 4: glyph, text, width, height), code low, code
//              high, x low, x high, y low, y high, text length (0 to 8, 0xFF
//              for a null text), 8 text bytes
inline constexpr std::size_t draw_max_operations = 8;
inline constexpr std::size_t draw_operation_bytes = 16;
inline constexpr std::size_t draw_control_bytes = 11 + draw_max_operations * draw_operation_bytes;
