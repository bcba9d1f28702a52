// The stream of answers and keys; see the header.
#include "textgfx/display/answer_stream.h"

#include <cstring>

namespace {

constexpr std::uint8_t escape = 0x1b;
// Input is scanned in pieces of this, the cut answer before each, so that a
// burst of any size goes through a buffer of a fixed size.
constexpr std::size_t scan_piece = 4096;

void note_key(answer_stream& stream, std::uint8_t byte) {
    if (stream.key < 0) {
        stream.key = byte;
    }
}

// One answer's findings joined to those heard before.
void take_answer(answer_stream& stream, const terminal_answers& answer) {
    terminal_answers& heard = stream.heard;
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
        stream.in_flight = false;
    }
}

// Goes through bytes, of which the first `carried` are the cut answer.
void scan(answer_stream& stream, const std::uint8_t* bytes, std::size_t count, std::size_t carried,
          long long now_ms) {
    std::size_t at = 0;
    if (carried > 0 && answers_awaited(stream, now_ms) &&
        match_terminal_answer(bytes, count).shape == answer_not) {
        // The cut start was the terminal's all the same, up to an Escape in
        // it that may start an answer of its own.
        at = 1;
        while (at < carried && bytes[at] != escape) {
            ++at;
        }
    }
    while (at < count) {
        if (bytes[at] != escape) {
            note_key(stream, bytes[at++]);
            continue;
        }
        answer_match match = match_terminal_answer(bytes + at, count - at);
        if (match.shape == answer_complete) {
            take_answer(stream, read_terminal_answers(bytes + at, match.length));
            at += match.length;
            continue;
        }
        if (match.shape == answer_partial && count - at <= answer_cut_room) {
            std::memmove(stream.cut, bytes + at, count - at);
            stream.cut_bytes = count - at;
            stream.cut_since_ms = now_ms;
            return;
        }
        note_key(stream, bytes[at++]);
    }
    stream.cut_bytes = 0;
}

} // namespace

void ask_answer_stream(answer_stream& stream, long long now_ms) {
    stream.heard = terminal_answers{};
    stream.cut_bytes = 0;
    stream.in_flight = true;
    stream.heard_ms = now_ms;
}

void drop_answer_stream_input(answer_stream& stream) {
    stream.cut_bytes = 0;
    stream.in_flight = false;
}

void feed_answer_stream(answer_stream& stream, const std::uint8_t* bytes, std::size_t count,
                        long long now_ms) {
    if (count == 0) {
        return;
    }
    stream.heard_ms = now_ms;
    std::uint8_t joined[answer_cut_room + scan_piece];
    for (std::size_t done = 0; done < count;) {
        std::size_t piece = count - done < scan_piece ? count - done : scan_piece;
        std::size_t carried = stream.cut_bytes;
        std::memcpy(joined, stream.cut, carried);
        std::memcpy(joined + carried, bytes + done, piece);
        stream.cut_bytes = 0;
        scan(stream, joined, carried + piece, carried, now_ms);
        done += piece;
    }
}

bool answers_awaited(answer_stream& stream, long long now_ms) {
    if (stream.in_flight && now_ms - stream.heard_ms > answer_silence_ms) {
        stream.in_flight = false;
    }
    return stream.in_flight;
}

int answer_stream_wait_ms(answer_stream& stream, long long now_ms) {
    if (stream.cut_bytes == 0) {
        return -1;
    }
    long long gap_ms = answers_awaited(stream, now_ms) ? answer_gap_ms : key_rest_gap_ms;
    long long left_ms = gap_ms - (now_ms - stream.cut_since_ms);
    return left_ms > 0 ? static_cast<int>(left_ms) : 0;
}

void expire_answer_stream(answer_stream& stream, long long now_ms) {
    if (answer_stream_wait_ms(stream, now_ms) == 0) {
        // The Escape a key began with; the rest is that key's.
        note_key(stream, stream.cut[0]);
        stream.cut_bytes = 0;
    }
}

int take_stream_key(answer_stream& stream) {
    int key = stream.key;
    stream.key = -1;
    return key;
}
