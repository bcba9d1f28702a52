// The query target's checks: the reader of the terminal's answers and the key
// reader's matcher against a reference reading of this file's own.
#include "fuzz/fuzz_checks.h"

#include <cstring>
#include <string>

#include "fuzz/check_support.h"
#include "textgfx/display/answer_stream.h"
#include "textgfx/display/terminal_query.h"

namespace {

// ---- The terminal's answers ----------------------------------------------

// A second reading of the answers drawn in terminal_query.h, written to read
// each sequence whole first and judge it afterwards. Where the reader says an
// answer is cut off, this one asks more: that some bytes can still complete
// it.
constexpr std::uint8_t esc_byte = 0x1b;
constexpr std::size_t ref_max_digits = 5;
constexpr std::size_t ref_max_numbers = 32;
constexpr std::size_t ref_kitty_limit = 256; // no byte of keys or message at or past it

struct ref_match {
    answer_shape shape = answer_not;
    std::size_t length = 0;
};

bool ref_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

ref_match ref_csi(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    bool question = n > 2 && b[2] == '?';
    std::size_t first = question ? 3 : 2;
    std::size_t end = first;
    while (end < n && (ref_digit(b[end]) || b[end] == ';')) {
        ++end;
    }
    // The numbers between first and end: at most 5 digits each, at most 32.
    long values[ref_max_numbers] = {};
    std::size_t fields = 1;
    std::size_t run = 0;
    std::size_t first_digits = 0; // digits of the first number
    for (std::size_t i = first; i < end; ++i) {
        if (b[i] == ';') {
            if (++fields > ref_max_numbers) {
                return {};
            }
            run = 0;
            continue;
        }
        if (++run > ref_max_digits) {
            return {};
        }
        values[fields - 1] = values[fields - 1] * 10 + (b[i] - '0');
        if (fields == 1) {
            ++first_digits;
        }
    }
    if (end == n) {
        // Only a size answer limits what may still come: three numbers, the
        // first 4 or 6.
        if (question) {
            return {answer_partial, 0};
        }
        if (fields > 3) {
            return {};
        }
        if (fields > 1) {
            return values[0] == 4 || values[0] == 6 ? ref_match{answer_partial, 0} : ref_match{};
        }
        // The first number unended: zeros, then perhaps its 4 or 6, with a
        // digit to spare for the 4 or 6 if it has none yet.
        bool zeros = values[0] == 0;
        bool ok = (zeros && first_digits < ref_max_digits) || values[0] == 4 || values[0] == 6;
        return ok ? ref_match{answer_partial, 0} : ref_match{};
    }
    std::uint8_t final_byte = b[end];
    if (final_byte < 0x40 || final_byte > 0x7e) {
        return {};
    }
    ref_match complete{answer_complete, end + 1};
    if (question && final_byte == 'c') {
        if (into != nullptr) {
            into->attributes_seen = true;
            for (std::size_t i = 1; i < fields; ++i) {
                into->sixel = into->sixel || values[i] == 4;
            }
        }
        return complete;
    }
    if (question && final_byte == 'S' && values[0] == 2) {
        if (fields == 4 && values[1] == 0) {
            if (into != nullptr) {
                into->sixel_max_width = int(values[2]);
                into->sixel_max_height = int(values[3]);
            }
            return complete;
        }
        return fields >= 2 && fields <= 4 && values[1] != 0 ? complete : ref_match{};
    }
    if (!question && final_byte == 't' && fields == 3 && (values[0] == 4 || values[0] == 6)) {
        if (into != nullptr) {
            int& height = values[0] == 4 ? into->area_pixel_height : into->cell_pixel_height;
            int& width = values[0] == 4 ? into->area_pixel_width : into->cell_pixel_width;
            height = int(values[1]);
            width = int(values[2]);
        }
        return complete;
    }
    return {};
}

bool ref_key_byte(std::uint8_t b) {
    return ref_digit(b) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '=' || b == ',';
}

// How many bytes the keys of a kitty answer, b[3, end), want to name the
// query image (i=31 as one of them): 0 when they do, the rest of i=31 when the
// last key starts so, or a comma and i=31.
std::size_t ref_kitty_keys_needed(const std::uint8_t* b, std::size_t end) {
    std::size_t key = 3;
    for (;;) {
        std::size_t comma = key;
        while (comma < end && b[comma] != ',') {
            ++comma;
        }
        std::size_t length = comma - key;
        if (length == 4 && std::memcmp(b + key, "i=31", 4) == 0) {
            return 0;
        }
        if (comma == end) {
            return length < 4 && std::memcmp(b + key, "i=31", length) == 0 ? 4 - length : 5;
        }
        key = comma + 1;
    }
}

// ESC _ G keys ; message ESC \ , the keys holding i=31 as one of them.
ref_match ref_kitty(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    std::size_t semicolon = 3;
    while (semicolon < n && b[semicolon] != ';') {
        if (semicolon >= ref_kitty_limit || !ref_key_byte(b[semicolon])) {
            return {};
        }
        ++semicolon;
    }
    if (semicolon == n) {
        // The keys must still be able to name the image, and the semicolon
        // and a two-byte message to come before the limit.
        std::size_t needed = ref_kitty_keys_needed(b, n);
        return n + needed + 3 <= ref_kitty_limit ? ref_match{answer_partial, 0} : ref_match{};
    }
    if (ref_kitty_keys_needed(b, semicolon) != 0) {
        return {};
    }
    // The message: OK, or E, capitals, a colon and printable text.
    std::size_t message = semicolon + 1;
    std::size_t end = message;
    while (end < n && b[end] != esc_byte) {
        if (end >= ref_kitty_limit) {
            return {};
        }
        ++end;
    }
    std::size_t length = end - message;
    const std::uint8_t* m = b + message;
    bool ok_so_far = length <= 2 && std::memcmp(m, "OK", length) == 0;
    bool error_so_far = length > 0 && m[0] == 'E';
    bool colon = false;
    for (std::size_t i = 1; error_so_far && i < length; ++i) {
        if (colon) {
            error_so_far = m[i] >= 0x20 && m[i] <= 0x7e;
        } else if (m[i] == ':') {
            colon = true;
        } else {
            error_so_far = m[i] >= 'A' && m[i] <= 'Z';
        }
    }
    if (end == n) {
        // With room before the limit for the rest of OK, or for the colon.
        bool room = ok_so_far ? message + 2 <= ref_kitty_limit : colon || n < ref_kitty_limit;
        return (ok_so_far || error_so_far) && room ? ref_match{answer_partial, 0} : ref_match{};
    }
    bool is_ok = ok_so_far && length == 2;
    if (!is_ok && !(error_so_far && colon)) {
        return {};
    }
    if (end + 1 == n) {
        return {answer_partial, 0};
    }
    if (b[end + 1] != '\\') {
        return {};
    }
    if (into != nullptr && is_ok) {
        into->kitty = true;
    }
    return {answer_complete, end + 2};
}

ref_match ref_match_answer(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    if (n == 0 || b[0] != esc_byte) {
        return {};
    }
    if (n == 1) {
        return {answer_partial, 0};
    }
    if (b[1] == '[') {
        return ref_csi(b, n, into);
    }
    if (b[1] != '_') {
        return {};
    }
    if (n == 2) {
        return {answer_partial, 0};
    }
    return b[2] == 'G' ? ref_kitty(b, n, into) : ref_match{};
}

terminal_answers ref_read_answers(const std::uint8_t* b, std::size_t n) {
    terminal_answers found;
    for (std::size_t at = 0; at < n && !found.attributes_seen;) {
        ref_match m = ref_match_answer(b + at, n - at, &found);
        if (m.shape == answer_partial) {
            found.unfinished_bytes = n - at;
            break;
        }
        found.stray_bytes = found.stray_bytes || m.shape == answer_not;
        at += m.shape == answer_complete ? m.length : 1;
    }
    return found;
}

// The first finding in which two readings differ, or null.
const char* answers_differ(const terminal_answers& a, const terminal_answers& b,
                           bool with_unfinished) {
    if (a.attributes_seen != b.attributes_seen) {
        return "attributes_seen";
    }
    if (a.kitty != b.kitty) {
        return "kitty";
    }
    if (a.sixel != b.sixel) {
        return "sixel";
    }
    const struct {
        const char* name;
        int terminal_answers::*field;
    } numbers[] = {
        {"sixel_max_width", &terminal_answers::sixel_max_width},
        {"sixel_max_height", &terminal_answers::sixel_max_height},
        {"area_pixel_width", &terminal_answers::area_pixel_width},
        {"area_pixel_height", &terminal_answers::area_pixel_height},
        {"cell_pixel_width", &terminal_answers::cell_pixel_width},
        {"cell_pixel_height", &terminal_answers::cell_pixel_height},
    };
    for (const auto& number : numbers) {
        if (a.*number.field != b.*number.field) {
            return number.name;
        }
    }
    if (a.stray_bytes != b.stray_bytes) {
        return "stray_bytes";
    }
    if (with_unfinished && a.unfinished_bytes != b.unfinished_bytes) {
        return "unfinished_bytes";
    }
    return nullptr;
}

// Bytes that complete a cut-off answer, the shortest way: nul-terminated in
// `rest`. Worked out from the shapes alone, so that a start the reader only
// takes for one finds no rest.
void complete_answer(const std::uint8_t* b, std::size_t n, char* rest) {
    rest[0] = 0;
    if (n == 1) {
        std::strcpy(rest, "[?c");
    } else if (b[1] == '_') {
        if (n == 2) {
            std::strcpy(rest, "Gi=31;OK\x1b\\");
            return;
        }
        const std::uint8_t* semicolon =
            static_cast<const std::uint8_t*>(std::memchr(b + 3, ';', n - 3));
        if (semicolon == nullptr) {
            // The last key so far: finished as i=31 when it starts so, or
            // followed by one, unless the keys name the image already.
            std::size_t key = n;
            while (key > 3 && b[key - 1] != ',') {
                --key;
            }
            std::size_t needed = ref_kitty_keys_needed(b, n);
            const char* wanted = "i=31";
            std::strcpy(rest, needed == 0 ? "" : needed < 5 ? wanted + (n - key) : ",i=31");
            std::strcat(rest, ";OK\x1b\\");
            return;
        }
        std::size_t message = std::size_t(semicolon - b) + 1;
        if (b[n - 1] == esc_byte) {
            std::strcpy(rest, "\\");
        } else if (n - message <= 2 && std::memcmp(b + message, "OK", n - message) == 0) {
            std::strcpy(rest, &"OK\x1b\\"[n - message]);
        } else {
            bool colon = std::memchr(b + message, ':', n - message) != nullptr;
            std::strcpy(rest, colon ? "\x1b\\" : ":\x1b\\");
        }
    } else if (n > 2 && b[2] == '?') {
        std::strcpy(rest, "c");
    } else {
        // A size answer: its first number made 4, then up to three numbers.
        std::size_t fields = 1;
        std::size_t end = 2;
        for (std::size_t i = 2; i < n; ++i) {
            fields += b[i] == ';';
            end = fields == 1 ? i + 1 : end;
        }
        bool has_size_kind = false;
        for (std::size_t i = 2; i < end; ++i) {
            has_size_kind = has_size_kind || b[i] != '0';
        }
        if (fields == 1 && !has_size_kind) {
            std::strcat(rest, "4");
        }
        for (; fields < 3; ++fields) {
            std::strcat(rest, ";");
        }
        std::strcat(rest, "t");
    }
}

std::string check_cut_answer(const std::uint8_t* b, std::size_t n) {
    // The longest rest is 9 bytes; the buffer lives from one input to the
    // next.
    static std::uint8_t whole[1100];
    char rest[16];
    if (n == 0 || n + sizeof rest > sizeof whole) {
        return "unfinished_bytes out of range: " + std::to_string(n);
    }
    if (b[0] != esc_byte) {
        return "the unfinished bytes do not start with ESC";
    }
    answer_match alone = match_terminal_answer(b, n);
    if (alone.shape != answer_partial) {
        return describe("the matcher on the unfinished bytes", alone.shape, answer_partial);
    }
    complete_answer(b, n, rest);
    std::size_t extra = std::strlen(rest);
    std::memcpy(whole, b, n);
    std::memcpy(whole + n, rest, extra);
    answer_match done = match_terminal_answer(whole, n + extra);
    if (done.shape != answer_complete || done.length != n + extra) {
        return "the unfinished bytes are no answer's start: completed with " +
               std::to_string(extra) + " bytes they match as " + std::to_string(done.shape) +
               ", length " + std::to_string(done.length);
    }
    return "";
}

std::string check_answer_match(const std::uint8_t* b, std::size_t n, std::size_t cut) {
    answer_match got = match_terminal_answer(b, n);
    ref_match wanted = ref_match_answer(b, n, nullptr);
    if (got.shape != wanted.shape) {
        return describe("matcher shape", got.shape, wanted.shape);
    }
    if (got.shape != answer_complete) {
        return "";
    }
    if (got.length != wanted.length || got.length > n || got.length < 3) {
        return describe("matcher length", (long long)got.length, (long long)wanted.length);
    }
    // The answer alone matches the same, and any start of it is partial: the
    // key reader, given it in two reads, carries the first part.
    answer_match alone = match_terminal_answer(b, got.length);
    if (alone.shape != answer_complete || alone.length != got.length) {
        return "the answer without what follows it matches otherwise";
    }
    if (cut < got.length) {
        answer_match start = match_terminal_answer(b, cut);
        if (start.shape != (cut == 0 ? answer_not : answer_partial)) {
            return describe("the matcher on the answer's first bytes", start.shape, answer_partial);
        }
    }
    return "";
}

// ---- The answer stream in timed pieces ------------------------------------

// The first key the stream must find in bytes fed whole: the first byte that
// starts no complete answer, scanning from the start; an answer cut off at
// the end is a key (its Escape) once its wait is over. -1 when every byte is
// in a complete answer. key_at is where that byte is (count when none).
struct ref_key {
    int key = -1;
    std::size_t key_at = 0;
};

ref_key ref_first_key(const std::uint8_t* b, std::size_t n) {
    std::size_t at = 0;
    while (at < n) {
        if (b[at] != esc_byte) {
            return {b[at], at};
        }
        ref_match match = ref_match_answer(b + at, n - at, nullptr);
        if (match.shape != answer_complete) {
            return {esc_byte, at};
        }
        at += match.length;
    }
    return {-1, n};
}

// Whether cut lies strictly inside a complete answer that comes before the
// first key, and whether the device attributes reply came before it.
struct ref_cut {
    bool inside_answer = false;
    bool attributes_before = false;
};

ref_cut ref_place_cut(const std::uint8_t* b, std::size_t n, std::size_t cut) {
    ref_cut place;
    std::size_t at = 0;
    while (at < n && b[at] == esc_byte) {
        terminal_answers found;
        ref_match match = ref_match_answer(b + at, n - at, &found);
        if (match.shape != answer_complete || at >= cut) {
            break;
        }
        if (cut < at + match.length) {
            place.inside_answer = true;
            break;
        }
        place.attributes_before = place.attributes_before || found.attributes_seen;
        at += match.length;
    }
    return place;
}

// The stream fed the bytes whole, or in two pieces gap_ms apart, and then
// left long enough for any cut answer to give up. Its first key, and what it
// heard.
struct stream_result {
    int key;
    terminal_answers heard;
};

stream_result run_stream(const std::uint8_t* b, std::size_t n, std::size_t cut, int gap_ms) {
    static answer_stream stream;
    stream = answer_stream{};
    long long now = 1000;
    ask_answer_stream(stream, now);
    feed_answer_stream(stream, b, cut, now);
    now += gap_ms;
    expire_answer_stream(stream, now);
    feed_answer_stream(stream, b + cut, n - cut, now);
    now += answer_silence_ms + answer_gap_ms + 1;
    expire_answer_stream(stream, now);
    return {take_stream_key(stream), stream.heard};
}

// The stream against the reference reading: fed whole, its key is the first
// byte no answer covers; fed in two pieces with a pause shorter than the
// stream allows, it reads as whole, and with a longer one inside an answer
// that answer's Escape is the key.
std::string check_stream(const std::uint8_t* b, std::size_t n, std::size_t cut, int gap_ms) {
    stream_result whole = run_stream(b, n, n, 0);
    ref_key wanted = ref_first_key(b, n);
    if (whole.key != wanted.key) {
        return describe("the stream's key of the whole", whole.key, wanted.key);
    }
    ref_cut place = ref_place_cut(b, n, cut);
    stream_result cut_up = run_stream(b, n, cut, gap_ms);
    int allowed_ms = place.attributes_before ? key_rest_gap_ms : answer_gap_ms;
    if (place.inside_answer && gap_ms > allowed_ms) {
        return cut_up.key == esc_byte
                   ? ""
                   : describe("the key of an answer cut by a long pause", cut_up.key, esc_byte);
    }
    // A key found in the first piece stays the key whatever the second
    // brings; a key's Escape that the cut leaves looking like an answer's
    // start is dropped as the terminal's instead, when the rest does not
    // complete it.
    bool key_in_first =
        wanted.key >= 0 && wanted.key_at < cut &&
        (b[wanted.key_at] != esc_byte ||
         ref_match_answer(b + wanted.key_at, cut - wanted.key_at, nullptr).shape == answer_not);
    if (key_in_first || place.inside_answer) {
        if (cut_up.key != whole.key) {
            return describe("the stream's key fed in two pieces", cut_up.key, whole.key);
        }
        // Answers cut by a pause longer than the stream allows are lost.
        bool attributes_first = ref_read_answers(b, cut).attributes_seen;
        if (gap_ms > (attributes_first ? key_rest_gap_ms : answer_gap_ms)) {
            return "";
        }
        bool same = cut_up.heard.kitty == whole.heard.kitty &&
                    cut_up.heard.sixel == whole.heard.sixel &&
                    cut_up.heard.attributes_seen == whole.heard.attributes_seen;
        if (!same) {
            return "the stream fed in two pieces heard other answers than fed whole";
        }
    }
    return "";
}

} // namespace

std::string check_query_input(const std::uint8_t* data, std::size_t size) {
    if (size < query_cut_bytes) {
        return "";
    }
    const std::uint8_t* bytes = data + query_cut_bytes;
    std::size_t count = size - query_cut_bytes;
    std::size_t cut = (data[0] | (std::size_t{data[1]} << 8)) % (count + 1);

    // The high bits of the cut word choose the pause between the pieces.
    int gap_ms = ((data[1] >> 4) & 0x0F) * 15;
    std::string stream_failure = check_stream(bytes, count, cut, gap_ms);
    if (!stream_failure.empty()) {
        return stream_failure;
    }

    terminal_answers got = read_terminal_answers(bytes, count);
    terminal_answers wanted = ref_read_answers(bytes, count);
    if (const char* field = answers_differ(got, wanted, true)) {
        return std::string("the reading of the whole differs in ") + field;
    }
    // Each finding has its answer among the bytes.
    auto holds = [&](const char* text) {
        std::size_t length = std::strlen(text);
        for (std::size_t at = 0; at + length <= count; ++at) {
            if (std::memcmp(bytes + at, text, length) == 0) {
                return true;
            }
        }
        return false;
    };
    if (got.kitty && !(holds("\x1b_G") && holds(";OK\x1b\\"))) {
        return "kitty found with no kitty answer in the bytes";
    }
    if (got.sixel && !got.attributes_seen) {
        return "sixel found with no device attributes";
    }
    for (int number : {got.sixel_max_width, got.sixel_max_height, got.area_pixel_width,
                       got.area_pixel_height, got.cell_pixel_width, got.cell_pixel_height}) {
        if (number < 0 || number > 99999) {
            return "a number out of range: " + std::to_string(number);
        }
    }
    if (got.unfinished_bytes > count) {
        return describe("unfinished_bytes past the count", (long long)got.unfinished_bytes,
                        (long long)count);
    }
    if (got.unfinished_bytes > 0) {
        std::string failure =
            check_cut_answer(bytes + count - got.unfinished_bytes, got.unfinished_bytes);
        if (!failure.empty()) {
            return failure;
        }
    }
    std::string failure = check_answer_match(bytes, count, cut);
    if (!failure.empty()) {
        return failure;
    }

    // In two parts: what the first part leaves unfinished starts where the
    // reading of the whole stood at that point, so the findings of the rest
    // read alone are those of the whole.
    terminal_answers first = read_terminal_answers(bytes, cut);
    if (first.attributes_seen) {
        const char* field = answers_differ(first, got, true);
        return field == nullptr
                   ? ""
                   : std::string("the first part, done, differs from the whole in ") + field;
    }
    std::size_t start = cut - first.unfinished_bytes;
    failure = check_answer_match(bytes + start, count - start, cut - start);
    if (!failure.empty()) {
        return "after the first part: " + failure;
    }
    terminal_answers rest = read_terminal_answers(bytes + start, count - start);
    bool flags_hold = got.attributes_seen == (rest.attributes_seen) &&
                      got.kitty == (first.kitty || rest.kitty) && got.sixel == rest.sixel &&
                      got.stray_bytes == (first.stray_bytes || rest.stray_bytes) &&
                      got.unfinished_bytes == rest.unfinished_bytes;
    if (!flags_hold) {
        return "the two parts' findings do not make the whole's";
    }
    for (auto field : {&terminal_answers::sixel_max_width, &terminal_answers::sixel_max_height,
                       &terminal_answers::area_pixel_width, &terminal_answers::area_pixel_height,
                       &terminal_answers::cell_pixel_width, &terminal_answers::cell_pixel_height}) {
        int wanted_number = rest.*field != 0 ? rest.*field : first.*field;
        // A later answer of zeros takes the place of an earlier one.
        if (got.*field != wanted_number && !(rest.*field == 0 && got.*field == 0)) {
            return "a number of the two parts is not the whole's";
        }
    }
    return "";
}
