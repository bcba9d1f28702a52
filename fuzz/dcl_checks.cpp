// The DCL fuzz check. What it expects comes from the test encoder (which
// writes the codes as the format lists them) and from how the results of one
// stream must agree with each other, never from the decoder's own tables.
#include "fuzz/dcl_checks.h"

#include <algorithm>
#include <vector>

#include "archive/dcl.h"
#include "support/dcl_encoder.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t guard_byte = 0x5A;
constexpr std::size_t guard_bytes = 32;

struct run {
    decode_result result;
    bytes out; // the bytes made
};

const char* status_name(decode_status status) {
    switch (status) {
    case decode_ok:
        return "ok";
    case decode_cut_short:
        return "cut short";
    case decode_overflow:
        return "overflow";
    case decode_bad_stream:
        return "bad stream";
    }
    return "unknown status";
}

std::string describe(const char* what, const decode_result& got) {
    return std::string(what) + ": " + status_name(got.status) + ", consumed " +
           std::to_string(got.consumed) + ", made " + std::to_string(got.made);
}

// Decodes from a copy of exactly in_size bytes into out_size bytes followed by
// guard bytes; a failure of the bounds themselves is reported in failure.
run decode(const std::uint8_t* in, std::size_t in_size, std::size_t out_size,
           std::string& failure) {
    bytes input(in, in + in_size);
    bytes out(out_size + guard_bytes, guard_byte);
    decode_result result = decode_dcl(input.data(), input.size(), out.data(), out_size);
    if (!std::all_of(out.begin() + static_cast<std::ptrdiff_t>(out_size), out.end(),
                     [](std::uint8_t b) { return b == guard_byte; })) {
        failure = "wrote past out_size " + std::to_string(out_size);
    } else if (result.made > out_size) {
        failure = describe("made more than out_size", result);
    } else if (result.consumed > in_size) {
        failure = describe("consumed more than the input", result);
    } else if ((result.status == decode_ok || result.status == decode_overflow) &&
               result.made != out_size) {
        failure = describe("ok or overflow without filling out_size", result);
    }
    out.resize(std::min(result.made, out_size));
    return {result, out};
}

bool same_result(const decode_result& a, const decode_result& b) {
    return a.status == b.status && a.consumed == b.consumed && a.made == b.made;
}

bool starts_with(const bytes& whole, const bytes& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::string check_round_trip(const std::uint8_t* data, std::size_t size) {
    const unsigned literal_mode = data[0] & 1u;
    const unsigned window_bits = 4 + (data[0] >> 1) % 3;
    const bytes payload(data + 1, data + size);
    const bytes stream = encode_dcl(literal_mode, window_bits, payload.data(), payload.size());

    std::string failure;
    run whole = decode(stream.data(), stream.size(), payload.size(), failure);
    if (!failure.empty()) {
        return "round trip: " + failure;
    }
    if (whole.result.status != decode_ok || whole.result.consumed != stream.size()) {
        return describe("round trip of an encoded stream", whole.result) + " of " +
               std::to_string(stream.size()) + " bytes";
    }
    if (whole.out != payload) {
        return "round trip: the bytes differ from the data encoded";
    }

    if (!payload.empty()) {
        run short_by_one = decode(stream.data(), stream.size(), payload.size() - 1, failure);
        if (!failure.empty()) {
            return "one byte short: " + failure;
        }
        if (short_by_one.result.status != decode_overflow ||
            !starts_with(payload, short_by_one.out)) {
            return describe("a buffer one byte short", short_by_one.result);
        }
    }

    // A stream cut anywhere before its last byte lacks its end code.
    const std::size_t cut = size > 1 ? data[1] % stream.size() : stream.size() / 2;
    run part = decode(stream.data(), cut, payload.size(), failure);
    if (!failure.empty()) {
        return "cut stream: " + failure;
    }
    if (part.result.status != decode_cut_short || !starts_with(payload, part.out)) {
        return describe("a cut stream", part.result) + ", cut at " + std::to_string(cut);
    }
    return "";
}

std::string check_stream(const std::uint8_t* data, std::size_t size) {
    const std::size_t out_sizes[] = {0, 1, 37, 600, 5000};
    std::vector<run> runs;
    std::string failure;
    for (std::size_t out_size : out_sizes) {
        runs.push_back(decode(data, size, out_size, failure));
        if (!failure.empty()) {
            return "stream: " + failure;
        }
    }

    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const run& small = runs[i];
        const run& large = runs[i + 1];
        // The same stream makes the same bytes whatever room it is given.
        if (!starts_with(large.out, small.out) && !starts_with(small.out, large.out)) {
            return "stream: the bytes made differ between out sizes " +
                   std::to_string(out_sizes[i]) + " and " + std::to_string(out_sizes[i + 1]);
        }
        // A run that stopped for any reason but the room stops there again
        // with more room; one that ended at exactly its size ends early with more.
        if (small.result.status == decode_ok) {
            if (large.result.status != decode_cut_short ||
                large.result.consumed != small.result.consumed ||
                large.result.made != small.result.made) {
                return describe("stream ended at out_size, then with more room", large.result);
            }
        } else if (small.result.status != decode_overflow &&
                   !same_result(small.result, large.result)) {
            return describe("stream stopped short, then with more room", large.result);
        } else if (small.result.status == decode_overflow &&
                   large.result.made < small.result.made) {
            return describe("stream made less with more room", large.result);
        }
    }

    // Nothing past consumed is read: the stream cut there decodes the same,
    // and so does the stream with other bytes after it.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const decode_result& got = runs[i].result;
        run prefix = decode(data, got.consumed, out_sizes[i], failure);
        if (!failure.empty() || !same_result(prefix.result, got)) {
            return describe("stream cut at what it consumed", prefix.result) + " instead of " +
                   describe("", got);
        }
        if (got.status != decode_cut_short) {
            bytes longer(data, data + got.consumed);
            longer.insert(longer.end(), {0xFF, 0x00, 0xA5, 0x5A});
            run extended = decode(longer.data(), longer.size(), out_sizes[i], failure);
            if (!failure.empty() || !same_result(extended.result, got)) {
                return describe("stream with bytes after what it consumed", extended.result);
            }
        }
    }
    return "";
}

} // namespace

std::string check_dcl_input(const std::uint8_t* data, std::size_t size) {
    if (size > 0) {
        std::string failure = check_round_trip(data, size);
        if (!failure.empty()) {
            return failure;
        }
    }
    return check_stream(data, size);
}
