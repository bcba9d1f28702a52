// What the checks of more than one fuzz target share: reading the input's
// bytes, a scratch directory, the WGT image that a converted SCI font must
// give (the convert and sheet checks), and a renderer that decides pixel by
// pixel (the draw and sheet checks). Everything here is worked out from the
// bytes by code of its own, not the program's, so that a fault in the library
// cannot hide by agreeing with itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/sci_font.h"

inline constexpr std::size_t max_image_bytes = 65532;

inline constexpr std::size_t wgt_header_bytes = 17;

unsigned byte_at(const std::uint8_t* data, std::size_t size, std::size_t at);

unsigned word_at(const std::uint8_t* data, std::size_t size, std::size_t at);

std::string describe(const char* what, long long got, long long wanted);

// A directory of this process's own for the files that one check writes.
std::filesystem::path scratch_dir(const char* check);

struct expected_glyph {
    std::size_t at = 0; // the width byte
    unsigned width = 0;
    unsigned height = 0;
    std::size_t row_bytes = 0; // all rows together
};

struct expected_layout {
    expected_glyph glyphs[sci_glyph_count];
    std::size_t image_size = 0;
};

expected_layout lay_out_expected_image(const std::uint8_t* data, std::size_t size);

void put_word(std::uint8_t* at, std::size_t value);

// The image into a buffer that the caller keeps from one input to the next.
// Every byte is written: rows come from the file as far as it reaches and are
// zero beyond it.
void fill_expected_image(const std::uint8_t* data, std::size_t size, const expected_layout& layout,
                         std::vector<std::uint8_t>& image);

// The structure that every accepted image must have, whatever its input.
std::string check_image_structure(const std::vector<std::uint8_t>& image);

std::string compare_images(const std::vector<std::uint8_t>& image,
                           const std::vector<std::uint8_t>& expected);

// A font too large for the format must be refused before any file appears.
std::string check_refusal(const std::vector<std::uint8_t>& image);

struct ref_font {
    const std::uint8_t* bytes; // null: the 8x8 shapes
    std::size_t length;
};

struct ref_glyph {
    unsigned width = 0;
    unsigned height = 0;
    std::size_t rows = 0; // offset of the top row in the font
    std::size_t stride = 1;
};

struct ref_clip {
    int left, top, right, bottom;
};

std::size_t reference_stride(unsigned width);

ref_glyph find_reference_glyph(const ref_font& font, int code);

// Draws the glyph pixel by pixel: every pixel of its cell that lies inside
// the clip window takes the colour where its bit is set. The rows and columns
// outside the window are left out before the loop rather than tested pixel by
// pixel. Returns the advance.
unsigned draw_found_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                          const ref_font& font, const ref_glyph& glyph, int code, int x, int y);

// The glyph of a code from 0 to 127: the font's, or the 8x8 cell.
ref_glyph glyph_to_draw(const ref_font& font, int code);

unsigned draw_reference_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                              const ref_font& font, int code, int x, int y);

int signed_code(char c);

std::int16_t wrap16(int value);

std::int16_t draw_reference_text(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                                 const ref_font& font, int x, int y, const char* text);

std::uint16_t reference_text_width(const char* text, const ref_font& font);

std::uint16_t reference_text_height(const char* text, const ref_font& font);
