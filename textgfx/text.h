// Strings on the screen: formatted output, drawing, and measurement.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "textgfx/font_file.h"

// The formatted text of print_text holds at most this many characters.
inline constexpr std::size_t print_text_max_chars = 251;

// Formats like printf into the buffer (always NUL-terminated, cut to size - 1
// characters) and returns the length written. A '%' that begins no valid
// conversion is written as it stands with the whole rest of the format, and
// formatting ends there.
std::size_t format_text(char* buffer, std::size_t size, const char* format, std::va_list args);

void print_text(std::int16_t x, std::int16_t y, const font_image* font, const char* format, ...);
void draw_text(std::int16_t x, std::int16_t y, const font_image* font, const char* text);
std::uint16_t text_width(const char* text, const font_image* font);
std::uint16_t text_height(const char* text, const font_image* font);
