// Lines and numbers of a BDF file. A number has at most ten digits before
// its range is tested, so nothing a file says can overflow.
#include "bdf/bdf_lines.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bdf_line_status next_bdf_line(bdf_line_reader& reader, std::string_view* line) {
    if (reader.at >= reader.text.size()) {
        return bdf_line_end;
    }
    ++reader.number;
    std::size_t end = reader.text.find('\n', reader.at);
    if (end == std::string_view::npos) {
        end = reader.text.size();
    }
    std::string_view found = reader.text.substr(reader.at, end - reader.at);
    reader.at = end + 1;
    while (!found.empty() && (is_blank(found.back()) || found.back() == '\r')) {
        found.remove_suffix(1);
    }
    if (found.size() > bdf_max_line_bytes) {
        return bdf_line_too_long;
    }
    if (found.find('\0') != std::string_view::npos) {
        return bdf_line_nul;
    }
    *line = found;
    return bdf_line_ok;
}

int split_bdf_words(std::string_view line, std::string_view* words, int max_words) {
    int count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        std::size_t end = at;
        while (end < line.size() && !is_blank(line[end])) {
            ++end;
        }
        if (count == max_words) {
            return max_words + 1;
        }
        words[count++] = line.substr(at, end - at);
        at = end;
    }
    return count;
}

bool read_bdf_number(std::string_view word, long minimum, long maximum, const char* what,
                     int* value, std::string* message) {
    std::string_view digits = word;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) {
        digits.remove_prefix(1);
    }
    bool plain = !digits.empty() && digits.size() <= 10;
    long number = 0;
    for (char c : digits) {
        plain = plain && c >= '0' && c <= '9';
        number = plain ? number * 10 + (c - '0') : number;
    }
    if (!plain) {
        *message = std::string(what) + " is not a whole number: '" + printable_bdf_text(word) + "'";
        return false;
    }
    number = negative ? -number : number;
    if (number < minimum || number > maximum) {
        *message = std::string(what) + " " + std::to_string(number) + " is outside " +
                   std::to_string(minimum) + " to " + std::to_string(maximum);
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

std::string_view bdf_line_rest(std::string_view line) {
    std::size_t at = 0;
    // A line may be indented, as the word splitter allows.
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }
    while (at < line.size() && !is_blank(line[at])) {
        ++at;
    }
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }
    return line.substr(at);
}

std::string printable_bdf_text(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        unsigned byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        }
    }
    return shown;
}
