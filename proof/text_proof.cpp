// Setting the proof: the text becomes paragraphs of placed characters, each
// paragraph lines (the wrap), each line glyphs at their advances from the
// left margin, the lines at the font's line height from the top margin. A
// glyph taller than the line reaches into the next one, as on the screen;
// the picture grows to hold the last line's.
#include "proof/text_proof.h"

#include <algorithm>
#include <span>

#include "proof/text_wrap.h"

namespace {

// One character of the text as set: its code, or -1 where it has no glyph.
struct placed_char {
    char32_t character;
    int code;
    int advance;
    text_position at;
};

// A paragraph: the run of placed characters between two line breaks, and a
// line a run of one paragraph's; both point into placed_text::characters.
using paragraph = std::span<const placed_char>;
using text_line = std::span<const placed_char>;

// The text's characters placed, in one array for the whole text (reserved
// whole, so that it never grows by copying), and its paragraphs.
struct placed_text {
    std::vector<placed_char> characters;
    std::vector<paragraph> paragraphs;
};

int box_height(const sci_font& font) {
    return std::max(3, font.line_height);
}

placed_char place_character(const sci_font& font, const code_page& page, char32_t character,
                            text_position at, std::vector<proof_note>& notes) {
    int code = code_for_character(page, character);
    if (code < 0) {
        notes.push_back({proof_not_in_page, at, character, -1, {}, 0});
    } else if (code >= font.char_count) {
        notes.push_back({proof_not_in_font, at, character, code, {}, 0});
        code = -1;
    }
    int advance = code >= 0 ? font.glyphs[code].width : missing_box_width(font);
    return placed_char{character, code, advance, at};
}

placed_text place_text(const sci_font& font, const code_page& page,
                       const std::vector<char32_t>& text, std::vector<proof_note>& notes) {
    placed_text placed;
    placed.characters.reserve(text.size());
    // Where each paragraph begins in placed.characters.
    std::vector<std::size_t> starts = {0};
    text_position at{1, 1};
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t character = text[index];
        bool crlf = character == U'\r' && index + 1 < text.size() && text[index + 1] == U'\n';
        if (character == U'\n' || crlf) {
            index += crlf ? 1 : 0;
            ++at.line;
            at.column = 1;
            starts.push_back(placed.characters.size());
            continue;
        }
        placed.characters.push_back(place_character(font, page, character, at, notes));
        ++at.column;
    }
    // The line break that ends a file's last line begins no line of its own.
    if (starts.size() > 1 && starts.back() == placed.characters.size()) {
        starts.pop_back();
    }
    paragraph all(placed.characters);
    for (std::size_t index = 0; index < starts.size(); ++index) {
        std::size_t end = index + 1 < starts.size() ? starts[index + 1] : all.size();
        placed.paragraphs.push_back(all.subspan(starts[index], end - starts[index]));
    }
    return placed;
}

void note_broken_word(paragraph text, std::size_t first, std::vector<proof_note>& notes) {
    proof_note note{proof_word_broken, text[first].at, text[first].character, -1, {}, 0};
    for (std::size_t at = first; at < text.size() && text[at].character != U' '; ++at) {
        note.word.push_back(text[at].character);
        note.word_width += text[at].advance;
    }
    notes.push_back(note);
}

// The lines of all paragraphs, each a run of placed characters.
std::vector<text_line> break_lines(const std::vector<paragraph>& paragraphs, int box_width,
                                   std::vector<proof_note>& notes) {
    std::vector<text_line> lines;
    for (paragraph text : paragraphs) {
        if (box_width <= 0) {
            lines.push_back(text);
            continue;
        }
        std::vector<int> advances;
        std::vector<bool> spaces;
        for (const placed_char& placed : text) {
            advances.push_back(placed.advance);
            spaces.push_back(placed.character == U' ');
        }
        wrap_result wrapped = wrap_paragraph(advances, spaces, box_width);
        for (std::size_t first : wrapped.broken_words) {
            note_broken_word(text, first, notes);
        }
        for (wrapped_line line : wrapped.lines) {
            lines.push_back(text.subspan(line.begin, line.end - line.begin));
        }
    }
    return lines;
}

long long line_width(text_line line) {
    long long width = 0;
    for (const placed_char& placed : line) {
        width += placed.advance;
    }
    return width;
}

// The lowest pixel row any glyph or box of the lines reaches, below the top
// margin, at least the lines' own height.
long long ink_depth(const sci_font& font, const std::vector<text_line>& lines) {
    long long depth = static_cast<long long>(lines.size()) * font.line_height;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        for (const placed_char& placed : lines[index]) {
            int height = placed.code >= 0 ? font.glyphs[placed.code].height : box_height(font);
            depth = std::max(depth, static_cast<long long>(index) * font.line_height + height);
        }
    }
    return depth;
}

void draw_missing_box(canvas& picture, int x, int y, int width, int height) {
    fill_box(picture, x, y, width, height, proof_missing_color);
    fill_box(picture, x + 1, y + 1, width - 2, height - 2, proof_background);
}

void draw_lines(canvas& picture, const sci_font& font, const std::vector<text_line>& lines) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        int x = proof_margin;
        int y = proof_margin + static_cast<int>(index) * font.line_height;
        for (const placed_char& placed : lines[index]) {
            if (placed.code >= 0) {
                const sci_font_glyph& glyph = font.glyphs[placed.code];
                draw_bitmap(picture, x, y, font.rows.data() + glyph.rows_at, glyph.width,
                            glyph.height, proof_ink);
            } else {
                draw_missing_box(picture, x, y, placed.advance, box_height(font));
            }
            x += placed.advance;
        }
    }
}

} // namespace

int missing_box_width(const sci_font& font) {
    return std::max(3, font.line_height / 2);
}

text_proof set_text_proof(const sci_font& font, const code_page& page,
                          const std::vector<char32_t>& text, int box_width) {
    text_proof proof;
    placed_text placed = place_text(font, page, text, proof.notes);
    std::vector<text_line> lines = break_lines(placed.paragraphs, box_width, proof.notes);
    std::stable_sort(
        proof.notes.begin(), proof.notes.end(), [](const proof_note& a, const proof_note& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
    long long width = box_width;
    if (box_width <= 0) {
        for (text_line line : lines) {
            width = std::max(width, line_width(line));
        }
    }
    long long full_width = width + 2 * proof_margin;
    long long full_height = ink_depth(font, lines) + 2 * proof_margin;
    proof.needed_width = static_cast<int>(std::min<long long>(full_width, 1LL << 30));
    proof.needed_height = static_cast<int>(std::min<long long>(full_height, 1LL << 30));
    if (full_width > proof_max_side || full_height > proof_max_side ||
        full_width * full_height > proof_max_pixels) {
        return proof;
    }
    proof.picture =
        make_canvas(static_cast<int>(full_width), static_cast<int>(full_height), proof_background);
    draw_lines(proof.picture, font, lines);
    return proof;
}
