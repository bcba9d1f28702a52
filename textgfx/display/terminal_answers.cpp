// The query's round trip and the key reader, both reading the terminal into
// the one answer stream (answer_stream.h).
#include "textgfx/display/terminal_answers.h"

#include <string>

#include "textgfx/display/answer_stream.h"
#include "textgfx/display/terminal_session.h"

namespace {

// The terminal's input is read in pieces of this.
constexpr std::size_t read_piece = 4096;
// How long the close reads what is still on its way, at most.
constexpr int drain_total_ms = 400;

// Constant-initialised: no code runs for it when the program starts.
constinit answer_stream stream;

long long now_ms() {
    return terminal_clock_ms();
}

// The session drains answers still on their way when it gives the terminal
// back; it is told whether there are any.
void tell_session() {
    set_answers_in_flight(answers_awaited(stream, now_ms()));
}

// How often the terminal had been given back when the stream last looked.
int hand_backs_seen = 0;

// The way back reads and drops what the terminal still sends, so whatever
// the stream waited for from before it will never come: a cut answer's start
// must not turn into an Escape key once the terminal is taken again.
void forget_what_a_hand_back_dropped() {
    int hand_backs = terminal_hand_back_count();
    if (hand_backs != hand_backs_seen) {
        hand_backs_seen = hand_backs;
        drop_answer_stream_input(stream);
        tell_session();
    }
}

// Reads one piece of input into the stream. False when the terminal has gone.
bool read_piece_of_input() {
    forget_what_a_hand_back_dropped();
    std::uint8_t bytes[read_piece];
    ssize_t got = read_terminal_input(bytes, sizeof bytes);
    if (got < 0) {
        return false;
    }
    feed_answer_stream(stream, bytes, static_cast<std::size_t>(got), now_ms());
    tell_session();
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
        ask_answer_stream(stream, now_ms());
        hand_backs_seen = terminal_hand_back_count();
        tell_session();
        terminal_write_result written = write_to_terminal(query.data(), query.size(), false, -1);
        if (written.end == terminal_write_done) {
            return true;
        }
        if (written.end == terminal_write_failed) {
            stream.in_flight = false;
            tell_session();
            return false;
        }
    }
}

} // namespace

answer_round_trip ask_terminal(bool with_pixel_size) {
    answer_round_trip trip;
    // A terminal that does not know the kitty query's string shows its text;
    // the line it went on is cleared again.
    std::string query = make_terminal_query(with_pixel_size) + "\r\x1b[2K";
    bool ask = true;
    while (ask && send_query(query, trip.events)) {
        ask = false;
        long long asked_ms = now_ms();
        // As it was before the question went out: a stop taken just as the
        // write ended gave the terminal back already, and dropped the answers.
        int hand_backs = hand_backs_seen;
        while (!stream.heard.attributes_seen) {
            if (terminal_hand_back_count() != hand_backs) {
                // The way back dropped what was on its way: ask again.
                ask = true;
                break;
            }
            // An answer cut off at the deadline waits for its rest in the
            // key reader, while the picture is drawn.
            long long left_ms = answer_deadline_ms - (now_ms() - asked_ms);
            if (left_ms <= 0) {
                break;
            }
            terminal_wait ready = wait_on_terminal(true, false, -1, static_cast<int>(left_ms));
            if (ready.keys && !read_piece_of_input()) {
                break;
            }
        }
    }
    trip.answers = stream.heard;
    return trip;
}

int take_typed_key() {
    return take_stream_key(stream);
}

int read_key_skipping_answers() {
    if (stream.key < 0 && !read_piece_of_input()) {
        return -2;
    }
    return take_stream_key(stream);
}

int cut_answer_wait_ms() {
    forget_what_a_hand_back_dropped();
    return answer_stream_wait_ms(stream, now_ms());
}

int give_up_on_cut_answer() {
    forget_what_a_hand_back_dropped();
    expire_answer_stream(stream, now_ms());
    tell_session();
    return take_stream_key(stream);
}

void discard_key_rest() {
    long long start_ms = now_ms();
    // Answers on their way get as long as a slow line needs for them;
    // the rest of a key only as long as a key takes.
    for (;;) {
        long long quiet_ms = answers_awaited(stream, now_ms()) ? answer_gap_ms : key_rest_gap_ms;
        long long left_ms = drain_total_ms - (now_ms() - start_ms);
        if (left_ms <= 0) {
            break;
        }
        terminal_wait ready = wait_on_terminal(
            true, false, -1, static_cast<int>(quiet_ms < left_ms ? quiet_ms : left_ms));
        if (!ready.keys || !read_piece_of_input()) {
            break;
        }
    }
    stream.key = -1;
    stream.cut_bytes = 0;
    stream.in_flight = false;
    tell_session();
}
