// The text proof: text set in a font as the interpreter sets it, glyph after
// glyph at its advance, a new line at each line break and, with a box width,
// where a message box of that width wraps it. Drawn into a canvas as large as
// the text needs; no screen is involved.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "convert/sci_font.h"
#include "proof/utf8_text.h"
#include "textgfx/canvas.h"

// The ink is the one colour nothing else in the picture uses, so that the
// glyphs can be told from the rest by colour alone: black on white, as a
// message box shows it, characters without a glyph as red boxes.
inline constexpr std::uint8_t proof_background = 15;
inline constexpr std::uint8_t proof_ink = 0;
inline constexpr std::uint8_t proof_missing_color = 12;
inline constexpr int proof_margin = 4;
// The largest picture a proof makes, a side and in all: far beyond any
// message box, and what a PNG viewer still opens.
inline constexpr int proof_max_side = 16384;
inline constexpr long long proof_max_pixels = 1LL << 25;

// What the user is told of one character or word.
enum proof_note_kind {
    proof_not_in_page, // the code page has no code for the character
    proof_not_in_font, // its code is past the font's last
    proof_word_broken, // the word is wider than the box
};

struct proof_note {
    proof_note_kind kind;
    text_position at;
    char32_t character;  // for a word, its first
    int code;            // for proof_not_in_font
    std::u32string word; // for proof_word_broken
    int word_width;
};

struct text_proof {
    canvas picture; // empty when too large
    int needed_width = 0;
    int needed_height = 0;
    std::vector<proof_note> notes; // in the order of the text
};

// The width of the marked box that stands for a character without a glyph.
int missing_box_width(const sci_font& font);

// Sets the text (decoded, line feeds as line breaks, a carriage return just
// before one belonging to it) in the font through the code page. box_width 0
// sets each paragraph on one line.
text_proof set_text_proof(const sci_font& font, const code_page& page,
                          const std::vector<char32_t>& text, int box_width);
