// The terminal query and a strict reader of its answers. An answer is taken
// only in exactly the form drawn in the header: a wrong byte, a number too
// long or a missing field makes the bytes stray ones, never a half-believed
// answer.
#include "textgfx/display/terminal_query.h"

#include <cstring>

#include "textgfx/display/escape_text.h"

namespace {

constexpr std::uint8_t escape = 0x1b;
// Longer numbers than this are no size a terminal reports.
constexpr int max_digits = 5;
constexpr int max_numbers = 32;
// Longer than any kitty answer to the query, error text included.
constexpr std::size_t max_kitty_answer = 256;

struct scanned {
    answer_shape shape = answer_not;
    std::size_t length = 0;
};

scanned not_answer() {
    return {answer_not, 0};
}
scanned partial_answer() {
    return {answer_partial, 0};
}

// The numbers of a control sequence, as they stood between its start and its
// final byte.
struct csi_numbers {
    bool question = false; // a private reply, ESC [ ?
    int values[max_numbers] = {};
    int count = 0;
    std::uint8_t final_byte = 0;
};

// ESC [ [?] n ; n ; ... final, with every number in range.
scanned scan_csi(const std::uint8_t* bytes, std::size_t count, csi_numbers& numbers) {
    std::size_t at = 2;
    if (at < count && bytes[at] == '?') {
        numbers.question = true;
        ++at;
    }
    int digits = 0;
    int value = 0;
    for (; at < count; ++at) {
        std::uint8_t byte = bytes[at];
        if (byte >= '0' && byte <= '9') {
            if (++digits > max_digits) {
                return not_answer();
            }
            value = value * 10 + (byte - '0');
            continue;
        }
        // An empty number is its default, 0, as ECMA-48 has it; kitty ends
        // its device attributes with one ("ESC [ ? 62 ; c").
        if (numbers.count == max_numbers) {
            return not_answer();
        }
        numbers.values[numbers.count++] = value;
        digits = 0;
        value = 0;
        if (byte == ';') {
            continue;
        }
        if (byte < 0x40 || byte > 0x7e) {
            return not_answer();
        }
        numbers.final_byte = byte;
        return {answer_complete, at + 1};
    }
    // Cut off, the bytes are an answer's start only if some rest can still
    // make one: the numbers not yet too many, and for a size answer at most
    // three with the first 4 or 6 (or still zeros that a 4 or 6 may end).
    if (numbers.count == max_numbers) {
        return not_answer();
    }
    if (!numbers.question) {
        bool kind_known = numbers.count > 0 ? numbers.values[0] == 4 || numbers.values[0] == 6
                                            : value == 4 || value == 6;
        bool kind_to_come = numbers.count == 0 && value == 0 && digits < max_digits;
        if (numbers.count > 2 || !(kind_known || kind_to_come)) {
            return not_answer();
        }
    }
    return partial_answer();
}

void take_attributes(const csi_numbers& numbers, terminal_answers* into) {
    into->attributes_seen = true;
    // The first number is the terminal's class; the attributes follow it.
    for (int i = 1; i < numbers.count; ++i) {
        if (numbers.values[i] == 4) {
            into->sixel = true;
        }
    }
}

// Which of the expected control sequence answers these numbers form, if any.
bool take_csi_answer(const csi_numbers& numbers, terminal_answers* into) {
    const int* v = numbers.values;
    if (numbers.question && numbers.final_byte == 'c') {
        if (into != nullptr) {
            take_attributes(numbers, into);
        }
        return true;
    }
    if (numbers.question && numbers.final_byte == 'S') {
        // Item 2 is the sixel geometry; status 0 is success, anything else
        // comes with no size.
        bool geometry = numbers.count == 4 && v[0] == 2 && v[1] == 0;
        bool refused = numbers.count >= 2 && numbers.count <= 4 && v[0] == 2 && v[1] != 0;
        if (geometry && into != nullptr) {
            into->sixel_max_width = v[2];
            into->sixel_max_height = v[3];
        }
        return geometry || refused;
    }
    if (!numbers.question && numbers.final_byte == 't' && numbers.count == 3 &&
        (v[0] == 4 || v[0] == 6)) {
        if (into != nullptr && v[0] == 4) {
            into->area_pixel_height = v[1];
            into->area_pixel_width = v[2];
        } else if (into != nullptr) {
            into->cell_pixel_height = v[1];
            into->cell_pixel_width = v[2];
        }
        return true;
    }
    return false;
}

// The control keys of a kitty answer, "k=v,k=v", must name the query's image.
bool names_query_image(const std::uint8_t* keys, std::size_t count) {
    std::string wanted = "i=";
    append_number(wanted, kitty_query_id);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        if (i == count || keys[i] == ',') {
            std::string key(reinterpret_cast<const char*>(keys + start), i - start);
            if (key == wanted) {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

// Whether keys cut off here can still name the query's image with at most
// `room` bytes more: by finishing the last key as i=31, or by adding it.
bool may_name_query_image(const std::uint8_t* keys, std::size_t count, std::size_t room) {
    if (names_query_image(keys, count)) {
        return true;
    }
    std::string wanted = "i=";
    append_number(wanted, kitty_query_id);
    std::size_t last = count;
    while (last > 0 && keys[last - 1] != ',') {
        --last;
    }
    std::string key(reinterpret_cast<const char*>(keys + last), count - last);
    std::size_t needed = wanted.compare(0, key.size(), key) == 0 && key.size() < wanted.size()
                             ? wanted.size() - key.size()
                             : wanted.size() + 1;
    return needed <= room;
}

bool is_key_byte(std::uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '=' || byte == ',';
}

// A kitty answer's message is "OK" or an error: its code in capitals, a
// colon, and a text. `whole` says the message has ended; otherwise the bytes
// need only be the start of one.
bool is_kitty_message(const std::uint8_t* message, std::size_t count, bool whole) {
    if (count <= 2 && std::string(reinterpret_cast<const char*>(message), count) ==
                          std::string("OK").substr(0, count)) {
        return !whole || count == 2;
    }
    if (message[0] != 'E') {
        return false;
    }
    std::size_t at = 1;
    while (at < count && message[at] >= 'A' && message[at] <= 'Z') {
        ++at;
    }
    if (at == count) {
        return !whole;
    }
    if (message[at] != ':') {
        return false;
    }
    for (++at; at < count; ++at) {
        if (message[at] < 0x20 || message[at] > 0x7e) {
            return false;
        }
    }
    return true;
}

// ESC _ G keys ; message ESC \ .
scanned scan_kitty(const std::uint8_t* bytes, std::size_t count, terminal_answers* into) {
    std::size_t at = 3;
    for (; at < count && bytes[at] != ';'; ++at) {
        if (!is_key_byte(bytes[at]) || at >= max_kitty_answer) {
            return not_answer();
        }
    }
    // The shortest message, two bytes, must still fit after the rest of
    // the keys and the semicolon.
    constexpr std::size_t last_semicolon = max_kitty_answer - 3;
    if (at == count) {
        bool fits =
            at <= last_semicolon && may_name_query_image(bytes + 3, at - 3, last_semicolon - at);
        return fits ? partial_answer() : not_answer();
    }
    if (!names_query_image(bytes + 3, at - 3)) {
        return not_answer();
    }
    std::size_t message = ++at;
    for (; at < count && bytes[at] != escape; ++at) {
        if (at >= max_kitty_answer) {
            return not_answer();
        }
    }
    bool ended = at < count;
    if (!is_kitty_message(bytes + message, at - message, ended)) {
        return not_answer();
    }
    // A message cut off must have room for the rest of an OK, or for the
    // colon after an error code.
    if (!ended) {
        std::size_t length = at - message;
        bool ok_start = length <= 2 && std::memcmp(bytes + message, "OK", length) == 0;
        bool colon = std::memchr(bytes + message, ':', length) != nullptr;
        if (ok_start ? message + 2 > max_kitty_answer : !colon && at >= max_kitty_answer) {
            return not_answer();
        }
    }
    if (at + 1 >= count) {
        return partial_answer();
    }
    if (bytes[at + 1] != '\\') {
        return not_answer();
    }
    if (into != nullptr && at - message == 2 && bytes[message] == 'O') {
        into->kitty = true;
    }
    return {answer_complete, at + 2};
}

scanned scan_answer(const std::uint8_t* bytes, std::size_t count, terminal_answers* into) {
    if (count == 0 || bytes[0] != escape) {
        return not_answer();
    }
    if (count == 1) {
        return partial_answer();
    }
    if (bytes[1] == '[') {
        csi_numbers numbers;
        scanned found = scan_csi(bytes, count, numbers);
        if (found.shape == answer_complete && !take_csi_answer(numbers, into)) {
            return not_answer();
        }
        return found;
    }
    if (bytes[1] == '_') {
        if (count == 2) {
            return partial_answer();
        }
        return bytes[2] == 'G' ? scan_kitty(bytes, count, into) : not_answer();
    }
    return not_answer();
}

} // namespace

std::string make_terminal_query(bool with_pixel_size) {
    // A 1x1 image sent directly (t=d) in 24-bit colour: a terminal that
    // speaks the protocol answers whether it could take it, and shows nothing.
    std::string query = "\x1b_Gi=";
    append_number(query, kitty_query_id);
    query += ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    query += "\x1b[?2;1;0S";
    if (with_pixel_size) {
        query += "\x1b[14t\x1b[16t";
    }
    query += "\x1b[c";
    return query;
}

terminal_answers read_terminal_answers(const std::uint8_t* bytes, std::size_t count) {
    terminal_answers answers;
    std::size_t at = 0;
    while (at < count && !answers.attributes_seen) {
        scanned found = scan_answer(bytes + at, count - at, &answers);
        if (found.shape == answer_complete) {
            at += found.length;
        } else if (found.shape == answer_partial) {
            answers.unfinished_bytes = count - at;
            break;
        } else {
            answers.stray_bytes = true;
            ++at;
        }
    }
    return answers;
}

answer_match match_terminal_answer(const std::uint8_t* bytes, std::size_t count) {
    scanned found = scan_answer(bytes, count, nullptr);
    return {found.shape, found.length};
}
