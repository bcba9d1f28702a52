// The drawing state and the screen operations, on the headless display: the
// frame in memory and the key from standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/pty_child.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"

namespace {

class screen_state : public testing::Test {
  protected:
    void SetUp() override { choose_display(display_headless); }
    void TearDown() override { restore_text_mode(); }
};

TEST_F(screen_state, drawn_frame_is_the_whole_frame_drawn_into) {
    enter_graphics_mode_in_memory();
    frame_view drawn = drawn_frame();
    ASSERT_NE(drawn.pixels, nullptr);
    EXPECT_EQ(drawn.pixels, frame_buffer);
    EXPECT_EQ(drawn.width, 320);
    EXPECT_EQ(drawn.height, 200);
}

TEST_F(screen_state, graphics_mode_starts_with_a_cleared_frame) {
    enter_graphics_mode();
    ASSERT_NE(frame_buffer, nullptr);
    EXPECT_EQ(current_display(), display_headless);
    std::memset(frame_buffer, 0x5A, frame_buffer_bytes);
    restore_text_mode();
    // The reference stays set after text mode comes back.
    EXPECT_NE(frame_buffer, nullptr);

    enter_graphics_mode();
    int nonzero = 0;
    for (int at = 0; at < frame_buffer_bytes; ++at) {
        nonzero += frame_buffer[at] != 0;
    }
    EXPECT_EQ(nonzero, 0);
    restore_text_mode();
    restore_text_mode(); // a second return to text mode has nothing to close
}

TEST_F(screen_state, set_text_color_keeps_the_byte_zero_extended) {
    const std::uint8_t colors[] = {15, 255, 0, 128};
    for (std::uint8_t color : colors) {
        set_text_color(color);
        EXPECT_EQ(text_color, color) << "color " << int(color);
    }
}

// Standard input replaced by a pipe holding the given bytes, for the length
// of one scope.
class piped_stdin {
  public:
    explicit piped_stdin(const std::string& bytes) {
        int ends[2];
        if (pipe(ends) != 0) {
            std::abort();
        }
        ssize_t written = write(ends[1], bytes.data(), bytes.size());
        if (written != ssize_t(bytes.size())) {
            std::abort();
        }
        close(ends[1]);
        saved_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~piped_stdin() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    piped_stdin(const piped_stdin&) = delete;
    piped_stdin& operator=(const piped_stdin&) = delete;

  private:
    int saved_ = -1;
};

TEST_F(screen_state, key_is_one_byte_of_standard_input) {
    enter_graphics_mode();
    piped_stdin input(std::string("\x03\xFF\x1B", 3));
    EXPECT_EQ(wait_for_key(), 3);
    EXPECT_EQ(wait_for_key(), 255);
    EXPECT_EQ(wait_for_key(), 27);
    // The end of the input counts as a key, so the run never hangs on it.
    EXPECT_EQ(wait_for_key(), 0);
    restore_text_mode();
}

// On a terminal the key is taken as typed: no Enter needed, no echo, Ctrl-C
// as code 3 rather than a signal; the terminal's settings come back after.
TEST_F(screen_state, key_from_a_terminal_is_read_raw_and_the_terminal_restored) {
    pty_child terminal;
    ASSERT_TRUE(terminal.ready());
    termios before;
    ASSERT_EQ(tcgetattr(terminal.slave(), &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    ASSERT_TRUE(terminal.start([](const std::string&, int slave, int) {
        dup2(slave, STDIN_FILENO);
        choose_display(display_headless);
        enter_graphics_mode();
        int key = wait_for_key();
        restore_text_mode();
        _exit(key);
    }));
    // Type only once the key read has taken the terminal out of line mode;
    // in line mode the line discipline would swallow Ctrl-C.
    termios now = before;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tcgetattr(terminal.slave(), &now) == 0 && (now.c_lflag & ICANON) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    ASSERT_EQ(write(terminal.master(), "\x03", 1), 1);
    int status = terminal.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);

    // Nothing else writes to this terminal, so anything on it is the echo.
    EXPECT_EQ(terminal.seen, "") << "the key was echoed";
    termios after;
    ASSERT_EQ(tcgetattr(terminal.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

} // namespace
