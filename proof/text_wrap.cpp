#include "proof/text_wrap.h"

namespace {

// The end of the line's own characters: its spaces at the break left out.
std::size_t without_trailing_spaces(const std::vector<bool>& spaces, std::size_t begin,
                                    std::size_t end) {
    while (end > begin && spaces[end - 1]) {
        --end;
    }
    return end;
}

std::size_t past_spaces(const std::vector<bool>& spaces, std::size_t at) {
    while (at < spaces.size() && spaces[at]) {
        ++at;
    }
    return at;
}

std::size_t start_of_word(const std::vector<bool>& spaces, std::size_t at) {
    while (at > 0 && !spaces[at - 1]) {
        --at;
    }
    return at;
}

} // namespace

wrap_result wrap_paragraph(const std::vector<int>& advances, const std::vector<bool>& spaces,
                           int box_width) {
    wrap_result result;
    std::size_t count = advances.size();
    std::size_t begin = 0;
    do {
        // The characters that fit, one at least.
        long long width = 0;
        std::size_t end = begin;
        while (end < count && (end == begin || width + advances[end] <= box_width)) {
            width += advances[end];
            ++end;
        }
        if (end == count) {
            result.lines.push_back({begin, count});
            break;
        }
        // The last space at or before the first character that did not fit.
        std::size_t space = end;
        while (space > begin && !spaces[space]) {
            --space;
        }
        // Spaces that open the paragraph may be the only place to break:
        // the line is then empty, and the word that follows, which may fit
        // a line, begins the next one.
        if (spaces[space]) {
            result.lines.push_back({begin, without_trailing_spaces(spaces, begin, space)});
            begin = past_spaces(spaces, space);
        } else {
            std::size_t word = start_of_word(spaces, end);
            if (result.broken_words.empty() || result.broken_words.back() != word) {
                result.broken_words.push_back(word);
            }
            result.lines.push_back({begin, end});
            begin = end;
        }
    } while (begin < count);
    return result;
}
