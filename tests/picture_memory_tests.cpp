// Too little memory for a terminal picture: the real program on a
// pseudo-terminal that takes kitty pictures, under address space limits from
// the least it starts with up to more than the picture needs. Every run that
// starts must end by itself: with the picture shown and status 0, or with
// "glymmer: out of memory", the terminal given back and status 1; never by a
// signal, as a compressor that ignores a failed allocation would end it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/pty_child.h"
#include "support/test_support.h"

namespace {

struct picture_run {
    int wait_status = 0;
    std::string out; // all the terminal was sent
};

// The program on a terminal of 120x46 cells of 8x16 pixels, which shows the
// picture 960x720, forced to kitty pictures (the pixel size comes with the
// window size, so it asks nothing); a key once it is silent.
picture_run run_with_limit(const std::filesystem::path& font, rlim_t address_space) {
    const winsize size{46, 120, 120 * 8, 46 * 16};
    pty_child terminal(&size);
    std::string folder = font.parent_path().string();
    bool started = terminal.start([&](const std::string&, int slave, int) {
        for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(slave, standard);
        }
        setenv("TERM", "xterm-kitty", 1);
        setenv("GLYMMER_GRAPHICS", "kitty", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // temp.wfn goes beside the font.
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        rlimit limit = {address_space, address_space};
        setrlimit(RLIMIT_AS, &limit);
        execl(GLYMMER_BINARY, GLYMMER_BINARY, font.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
    if (!started) {
        ADD_FAILURE() << "no pseudo-terminal or no fork";
        return {};
    }
    // Everything until the program has been silent for half a second.
    while (terminal.take_output(500)) {
    }
    if (write(terminal.master(), "q", 1) != 1) {
        ADD_FAILURE() << "the key could not be sent";
    }
    picture_run run;
    run.wait_status = terminal.wait();
    run.out = terminal.seen;
    return run;
}

TEST(picture_memory, too_little_memory_ends_with_the_message_never_a_signal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here allows";
#endif
    temp_dir dir;
    // Glyphs of 16x16 pixels of noise: a picture that packs to many KB, so
    // that its encoding and its escape text need memory beyond what the
    // program starts with.
    std::filesystem::path font = dir / "font.001";
    write_file(font, noisy_font(11));

    // Steps small enough that some limits fall between what the program
    // starts with and what the picture takes, a window of about 150 KB.
    constexpr rlim_t step = 16 * 1024;
    bool started = false;
    int shown = 0;
    int out_of_memory = 0;
    for (rlim_t limit = 1 << 20; limit <= rlim_t{48} << 20; limit += step) {
        SCOPED_TRACE("address space limit " + std::to_string(limit / 1024) + " KB");
        picture_run run = run_with_limit(font, limit);
        if (!started && (!WIFEXITED(run.wait_status) || WEXITSTATUS(run.wait_status) == 127)) {
            // Below some limit the program cannot get through the C
            // library's start-up, which has no way to report it.
            continue;
        }
        started = true;
        ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
        int status = WEXITSTATUS(run.wait_status);
        if (status == 0 && run.out.find("\x1b_Ga=T,f=100,") != std::string::npos) {
            ++shown;
            break;
        }
        ASSERT_EQ(status, 1) << run.out;
        EXPECT_NE(run.out.find("glymmer: out of memory"), std::string::npos) << run.out;
        // A terminal that was taken over is given back: the main screen
        // again. (Where memory ran out before the picture, it never was.)
        if (run.out.find("\x1b[?1049h") != std::string::npos) {
            EXPECT_NE(run.out.find("\x1b[?1049l"), std::string::npos) << run.out;
        }
        ++out_of_memory;
    }
    EXPECT_TRUE(started) << "the program never started";
    EXPECT_EQ(shown, 1) << "no limit up to 48 MB let the picture show";
    EXPECT_GT(out_of_memory, 0) << "no limit ran out of memory during the picture";
}

} // namespace
