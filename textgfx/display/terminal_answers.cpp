// The stream of the terminal's answers: the query's round trip and the key
// reader, with the start of an answer cut off kept until its rest comes.
#include "textgfx/display/terminal_answers.h"

#include <time.h>

#include <cstring>
#include <string>

#include "textgfx/display/terminal_session.h"

namespace {

// Longer than any answer the reader takes (a kitty answer is cut at 256
// bytes, a control sequence at 32 numbers of 5 digits), so a cut answer
// always fits whole.
constexpr std::size_t cut_room = 512;
// The terminal's input is read in pieces of this; a burst of any size is
// read piece by piece, its answers joined across the cuts.
constexpr std::size_t read_piece = 4096;
// Answers that never end with the device attributes reply stop being
// awaited once the terminal has been silent this long, so that a terminal
// which answers nothing does not slow every Escape key.
constexpr int flight_limit_ms = 1000;
constexpr unsigned char escape = 0x1b;

unsigned char cut_answer[cut_room];
std::size_t cut_bytes = 0;
timespec cut_since; // when the last byte of the cut answer came
bool in_flight = false;
timespec asked_at;
timespec heard_at; // the question, or the last byte since
int typed_key = -1;
terminal_answers heard;

int milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                            (now.tv_nsec - start.tv_nsec) / 1000000);
}

void set_in_flight(bool awaited) {
    in_flight = awaited;
    set_answers_in_flight(awaited);
}

bool answers_awaited() {
    if (in_flight && milliseconds_since(heard_at) > flight_limit_ms) {
        set_in_flight(false);
    }
    return in_flight;
}

void note_key(unsigned char byte) {
    if (typed_key < 0) {
        typed_key = byte;
    }
}

// One answer's findings joined to those heard before.
void take_answer(const terminal_answers& answer) {
    heard.kitty = heard.kitty || answer.kitty;
    heard.sixel = heard.sixel || answer.sixel;
    if (answer.sixel_max_width > 0 && answer.sixel_max_height > 0) {
        heard.sixel_max_width = answer.sixel_max_width;
        heard.sixel_max_height = answer.sixel_max_height;
    }
    if (answer.area_pixel_width > 0 && answer.area_pixel_height > 0) {
        heard.area_pixel_width = answer.area_pixel_width;
        heard.area_pixel_height = answer.area_pixel_height;
    }
    if (answer.cell_pixel_width > 0 && answer.cell_pixel_height > 0) {
        heard.cell_pixel_width = answer.cell_pixel_width;
        heard.cell_pixel_height = answer.cell_pixel_height;
    }
    if (answer.attributes_seen) {
        heard.attributes_seen = true;
        set_in_flight(false);
    }
}

// Goes through bytes, the cut answer (carried bytes) first: whole answers
// are taken, other bytes are keys, and an answer's start at the end is kept
// for its rest.
void scan(const unsigned char* bytes, std::size_t count, std::size_t carried) {
    std::size_t at = 0;
    if (carried > 0 && answers_awaited() &&
        match_terminal_answer(bytes, count).shape == answer_not) {
        // While answers are on their way, a start that what came next does
        // not complete was the terminal's all the same; what follows it may
        // be a key.
        at = carried;
    }
    while (at < count) {
        if (bytes[at] != escape) {
            note_key(bytes[at++]);
            continue;
        }
        answer_match match = match_terminal_answer(bytes + at, count - at);
        if (match.shape == answer_complete) {
            take_answer(read_terminal_answers(bytes + at, match.length));
            at += match.length;
            continue;
        }
        if (match.shape == answer_partial && count - at <= cut_room) {
            std::memmove(cut_answer, bytes + at, count - at);
            cut_bytes = count - at;
            clock_gettime(CLOCK_MONOTONIC, &cut_since);
            return;
        }
        note_key(bytes[at++]);
    }
    cut_bytes = 0;
}

// Reads one piece of input into the stream. False when the terminal has gone.
bool read_piece_of_input() {
    unsigned char bytes[cut_room + read_piece];
    std::size_t carried = cut_bytes;
    std::memcpy(bytes, cut_answer, carried);
    ssize_t got = read_terminal_input(bytes + carried, read_piece);
    if (got < 0) {
        return false;
    }
    if (got > 0) {
        clock_gettime(CLOCK_MONOTONIC, &heard_at);
        scan(bytes, carried + static_cast<std::size_t>(got), carried);
    }
    return true;
}

// Sends the query; false when the terminal went away. A stop during the
// write gives the terminal back, and the question goes out again once it is
// taken again.
bool send_query(const std::string& query, unsigned& events) {
    for (;;) {
        while (!terminal_is_ours()) {
            if (wait_on_terminal(false, true, -1, -1).events) {
                events |= terminal_events();
            }
        }
        clock_gettime(CLOCK_MONOTONIC, &asked_at);
        heard_at = asked_at;
        set_in_flight(true);
        terminal_write_result written = write_to_terminal(query.data(), query.size(), false, -1);
        if (written.end == terminal_write_done) {
            return true;
        }
        if (written.end == terminal_write_failed) {
            set_in_flight(false);
            return false;
        }
    }
}

} // namespace

answer_round_trip ask_terminal(bool with_pixel_size) {
    answer_round_trip trip;
    heard = terminal_answers{};
    cut_bytes = 0;
    std::string query = make_terminal_query(with_pixel_size);
    for (;;) {
        if (!send_query(query, trip.events)) {
            break;
        }
        int hand_backs = terminal_hand_back_count();
        bool asked_again = false;
        while (!heard.attributes_seen) {
            if (terminal_hand_back_count() != hand_backs) {
                // The way back dropped what was on its way: ask again.
                asked_again = true;
                break;
            }
            // An answer cut off at the deadline waits for its rest in the
            // key reader, while the picture is drawn.
            int left_ms = answer_deadline_ms - milliseconds_since(asked_at);
            if (left_ms <= 0) {
                break;
            }
            terminal_wait ready = wait_on_terminal(true, false, -1, left_ms);
            if (ready.keys && !read_piece_of_input()) {
                break;
            }
        }
        if (!asked_again) {
            break;
        }
    }
    trip.answers = heard;
    return trip;
}

int take_typed_key() {
    int key = typed_key;
    typed_key = -1;
    return key;
}

int read_key_skipping_answers() {
    if (typed_key < 0 && !read_piece_of_input()) {
        return -2;
    }
    return take_typed_key();
}

int cut_answer_wait_ms() {
    if (cut_bytes == 0) {
        return -1;
    }
    int gap_ms = answers_awaited() ? answer_gap_ms : key_rest_gap_ms;
    int left_ms = gap_ms - milliseconds_since(cut_since);
    return left_ms > 0 ? left_ms : 0;
}

int give_up_on_cut_answer() {
    if (cut_bytes == 0) {
        return -1;
    }
    // The Escape a key began with; the rest is that key's.
    note_key(cut_answer[0]);
    cut_bytes = 0;
    return take_typed_key();
}

void discard_key_rest() {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Answers on their way get as long as a slow line needs for them;
    // the rest of a key only as long as a key takes.
    constexpr int drain_total_ms = 400;
    for (;;) {
        int quiet_ms = answers_awaited() ? answer_gap_ms : key_rest_gap_ms;
        int left_ms = drain_total_ms - milliseconds_since(start);
        if (left_ms <= 0) {
            break;
        }
        terminal_wait ready =
            wait_on_terminal(true, false, -1, quiet_ms < left_ms ? quiet_ms : left_ms);
        if (!ready.keys || !read_piece_of_input()) {
            break;
        }
    }
    typed_key = -1;
    cut_bytes = 0;
    set_in_flight(false);
}
