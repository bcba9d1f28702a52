// The terminal's input read as one stream of answers and keys, with the time
// each piece came: pure, bytes and times in, findings out, so that a fuzzer
// can drive it with timed pieces. terminal_answers.cpp feeds it from the
// terminal.
//
// - An answer (see terminal_query.h) is taken whole wherever it starts, its
//   pieces joined however the input was cut.
// - The start of an answer waits for its rest while the pause since its last
//   byte is at most answer_gap_ms with answers still awaited, and at most
//   key_rest_gap_ms once they are all in; then its first byte is a key (an
//   Escape pressed alone). While answers are awaited, a start that the next
//   bytes do not complete is dropped as the terminal's, up to an Escape in it
//   that may start another answer, and what follows read anew.
// - Any other byte is a key; the first one is kept until taken.
// - Answers are awaited from the question until the device attributes reply
//   that ends them, or until the terminal has been silent for
//   answer_silence_ms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textgfx/display/terminal_query.h"

// The longest pause inside an answer a slow line makes.
inline constexpr int answer_gap_ms = 200;
// The longest pause between the bytes a key sends.
inline constexpr int key_rest_gap_ms = 25;
// A terminal silent this long after the question answers nothing more.
inline constexpr int answer_silence_ms = 1000;
// Longer than any answer the reader takes (a kitty answer is cut at 256
// bytes, a control sequence at 32 numbers of 5 digits), so a cut answer
// always fits whole.
inline constexpr std::size_t answer_cut_room = 512;

struct answer_stream {
    std::uint8_t cut[answer_cut_room] = {};
    std::size_t cut_bytes = 0;
    long long cut_since_ms = 0; // when the cut answer's last byte came
    bool in_flight = false;     // answers awaited
    long long heard_ms = 0;     // the question, or the last byte since
    int key = -1;               // the first key not yet taken
    terminal_answers heard;     // what the answers since the question said
};

// The question went out at now_ms: answers are awaited, and what earlier
// answers said is forgotten (a key not yet taken is kept).
void ask_answer_stream(answer_stream& stream, long long now_ms);
// The input on its way was thrown away (the terminal was given back): the
// rest of a cut answer will not come, nor will answers still awaited. A key
// not yet taken is kept.
void drop_answer_stream_input(answer_stream& stream);
// Bytes that came at now_ms.
void feed_answer_stream(answer_stream& stream, const std::uint8_t* bytes, std::size_t count,
                        long long now_ms);
// Whether answers are still awaited at now_ms.
bool answers_awaited(answer_stream& stream, long long now_ms);
// How long from now_ms the cut answer may still wait for its rest; -1 when
// none waits.
int answer_stream_wait_ms(answer_stream& stream, long long now_ms);
// At now_ms: a cut answer whose wait is over was a key after all.
void expire_answer_stream(answer_stream& stream, long long now_ms);
// The first key and forgets it; -1 when there is none.
int take_stream_key(answer_stream& stream);
