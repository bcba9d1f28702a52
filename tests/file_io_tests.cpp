// The whole-block reads and writes of common/: a pipe that delivers in
// pieces, a regular file, either longer than the limit, and a call cut by
// a signal.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/file_io.h"

namespace {

// Bytes whose value changes with the position, so that a piece read twice
// or skipped shows.
std::vector<std::uint8_t> numbered_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t at = 0; at < count; ++at) {
        // The second term breaks the pattern of the first, whose low byte repeats after 256
        // positions: byte 0 is 0, byte 256 is 1792 + 1, which is stored as 1. Data shifted by one
        // such period still fails the comparison.
        bytes[at] = static_cast<std::uint8_t>(at * 7 + at / 251);
    }
    return bytes;
}

// Writes the bytes into the pipe in pieces of piece bytes, then closes it.
void write_in_pieces(int descriptor, const std::vector<std::uint8_t>& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece is cut to what is left: 10 bytes in pieces of 3 go out as 3, 3, 3 and 1.
        std::size_t count = std::min(piece, bytes.size() - at);
        if (!write_all(descriptor, bytes.data() + at, count)) {
            break;
        }
    }
    // The reader sees the end of the pipe when this end closes, so the close must also follow a
    // failed write.
    close(descriptor);
}

TEST(read_whole_file, reads_a_pipe_to_its_end_or_one_byte_past_the_limit) {
    constexpr std::size_t limit = 70000; // more than one block of the reader
    struct read_case {
        const char* name;
        std::size_t length;
        // The smaller of length and limit + 1. The one byte too many is how a caller can tell an
        // input over the limit from one that just fits.
        std::size_t expected;
    };
    const read_case cases[] = {
        {"an empty pipe", 0, 0},
        {"one byte", 1, 1},
        {"exactly the limit", limit, limit},
        {"one byte more", limit + 1, limit + 1},
        {"far more", 3 * limit, limit + 1},
    };
    signal(SIGPIPE, SIG_IGN); // the write of what the reader left ends on EPIPE instead
    for (const read_case& test : cases) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::vector<std::uint8_t> sent = numbered_bytes(test.length);
        // The writer needs its own thread because a pipe holds a limited amount: a long write
        // would block with nobody reading. The vector goes by reference, so it has to live until
        // the join.
        std::thread writer(write_in_pieces, ends[1], std::cref(sent), std::size_t{999});
        std::vector<std::uint8_t> got;
        int error = read_whole_file(ends[0], limit, &got);
        // This end closes before the join. In the longest case the reader stops at 70001 of 210000
        // bytes, and the writer, blocked on a full pipe, is released by the close; joining first
        // would wait for ever.
        close(ends[0]);
        writer.join();
        EXPECT_EQ(error, 0) << test.name;
        // The size must be settled first, since the comparison below runs over the length of got
        // and could pass the end of sent.
        ASSERT_EQ(got.size(), test.expected) << test.name;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << test.name;
    }
}

TEST(read_whole_file, reads_a_regular_file_whole_or_one_byte_past_the_limit) {
    constexpr std::size_t limit = 70000;
    struct file_case {
        const char* name;
        std::size_t length;
        std::size_t expected;
    };
    const file_case cases[] = {
        {"an empty file", 0, 0},
        {"one byte", 1, 1},
        {"a text of a few KB", 2000, 2000},
        {"exactly one block of a pipe's reading", 65536, 65536},
        {"exactly the limit", limit, limit},
        {"one byte more", limit + 1, limit + 1},
        {"far more", 3 * limit, limit + 1},
    };
    for (const file_case& test : cases) {
        // mkstemp writes the chosen name over the X's, so each round needs a fresh template.
        char name[] = "/tmp/glymmer-file-io-XXXXXX";
        int descriptor = mkstemp(name);
        ASSERT_GE(descriptor, 0);
        // The file lives on through its descriptor and vanishes when that closes, even if an
        // assertion leaves the test early.
        unlink(name);
        std::vector<std::uint8_t> sent = numbered_bytes(test.length);
        ASSERT_TRUE(write_all(descriptor, sent.data(), sent.size()));
        ASSERT_EQ(lseek(descriptor, 0, SEEK_SET), 0);
        std::vector<std::uint8_t> got;
        int error = read_whole_file(descriptor, limit, &got);
        close(descriptor);
        EXPECT_EQ(error, 0) << test.name;
        ASSERT_EQ(got.size(), test.expected) << test.name;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << test.name;
    }
}

TEST(read_all, goes_on_after_a_signal_cuts_the_read) {
    // A handler installed without SA_RESTART makes a blocked read return
    // EINTR when the signal comes.
    struct sigaction action = {};
    // The handler does nothing but has to exist: an ignored signal would not interrupt the read,
    // and the default action of SIGUSR1 ends the process.
    action.sa_handler = [](int) {};
    struct sigaction earlier;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &earlier), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pthread_t reader = pthread_self();
    std::vector<std::uint8_t> sent = numbered_bytes(10);
    std::thread sender([&] {
        // The first pause lets the main thread block in read_all before the signal; the second
        // keeps the pipe empty while the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        write_in_pieces(ends[1], sent, 3);
    });
    std::uint8_t got[16] = {};
    // Asks for 16 bytes where 10 come, so the call has to go on past the signal and the short
    // pieces until the writer closes.
    ssize_t count = read_all(ends[0], got, sizeof got);
    sender.join();
    close(ends[0]);
    sigaction(SIGUSR1, &earlier, nullptr);
    ASSERT_EQ(count, 10);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got));
}

TEST(read_all_at, reads_from_the_offset_and_leaves_the_position) {
    char name[] = "/tmp/glymmer-file-io-XXXXXX";
    int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    unlink(name);
    std::vector<std::uint8_t> sent = numbered_bytes(300);
    ASSERT_TRUE(write_all(descriptor, sent.data(), sent.size()));
    // A position of 5 is neither the start nor where either read begins or ends, so a moved
    // position shows at the last check.
    ASSERT_EQ(lseek(descriptor, 5, SEEK_SET), 5);
    std::uint8_t got[64] = {};
    EXPECT_EQ(read_all_at(descriptor, got, 20, 100), 20);
    EXPECT_TRUE(std::equal(got, got + 20, sent.begin() + 100));
    EXPECT_EQ(read_all_at(descriptor, got, sizeof got, 280), 20) << "cut by the file's end";
    EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), 5);
    close(descriptor);
}

} // namespace
