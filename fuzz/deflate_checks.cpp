// The deflate fuzz check. zlib, not the encoder, says what the stream holds,
// so that a fault cannot hide by agreeing with itself.
#include "fuzz/deflate_checks.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "textgfx/deflate_stream.h"

std::string check_deflate_input(const std::uint8_t* data, std::size_t size) {
    if (size < deflate_setting_bytes) {
        return "";
    }
    deflate_effort effort = (data[0] & 1) != 0 ? deflate_effort::thorough : deflate_effort::quick;
    std::size_t row_bytes = static_cast<std::size_t>(((data[0] >> 1) & 1) << 8 | data[1]);
    const std::uint8_t* bytes = data + deflate_setting_bytes;
    std::size_t count = size - deflate_setting_bytes;
    std::vector<std::uint8_t> stream = deflate_zlib_stream(bytes, count, row_bytes, effort);

    // One byte more room than the data needs, so that a stream that makes
    // too much is seen to.
    std::vector<std::uint8_t> inflated(count + 1);
    uLongf made = static_cast<uLongf>(inflated.size());
    uLong read = static_cast<uLong>(stream.size());
    int status = uncompress2(inflated.data(), &made, stream.data(), &read);
    std::string settings = std::string(effort == deflate_effort::thorough ? "thorough" : "quick") +
                           ", rows of " + std::to_string(row_bytes) + ", " + std::to_string(count) +
                           " bytes: ";
    if (status != Z_OK) {
        return settings + "zlib refused the stream (" + std::to_string(status) + ")";
    }
    if (read != stream.size()) {
        return settings + "the stream ends after " + std::to_string(read) + " of its " +
               std::to_string(stream.size()) + " bytes";
    }
    if (made != count || !std::equal(bytes, bytes + count, inflated.begin())) {
        return settings + "inflated to other bytes (" + std::to_string(made) + " made)";
    }
    // A Huffman code of the bytes alone averages under 9 bits a byte, with
    // 6 bytes of zlib wrapping and at most some 300 of code lengths: matches
    // may only make it shorter.
    std::size_t bound = count + count / 8 + 320;
    if (stream.size() > bound) {
        return settings + "packed to " + std::to_string(stream.size()) + " bytes, more than " +
               std::to_string(bound);
    }
    return "";
}
