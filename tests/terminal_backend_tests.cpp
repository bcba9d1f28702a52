// The terminal backend on a pseudo-terminal: the key codes it returns, the
// settings it leaves, the rest of a long key thrown away, redirected input, the
// terminal put back when a signal ends the process, and the picture chosen by
// what the terminal answers to the query. Each case runs the backend in a child
// whose standard output is the terminal's slave side; the test types and
// answers on the master side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_child.h"
#include "textgfx/display/backends.h"
#include "textgfx/screen.h"

namespace {

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the child reports through a pipe after a normal close.
struct child_report {
    int key;
    int settings_kept;
    int bytes_left; // what a raw read found on the terminal after the close
};

enum input_kind { input_terminal, input_pipe };

// The child: the backend with standard output on the terminal and standard
// input on the terminal or on a pipe; input_spent as the run says it.
[[noreturn]] void run_child(int slave, input_kind input, int stdin_pipe, int report_pipe,
                            const char* graphics = nullptr, const char* term = "xterm-256color",
                            bool input_spent = false) {
    setsid();
    const std::pair<const char*, const char*> environment[] = {{"GLYMMER_GRAPHICS", graphics},
                                                               {"TERM", term}};
    for (const auto& [name, value] : environment) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    dup2(slave, STDOUT_FILENO);
    dup2(input == input_terminal ? slave : stdin_pipe, STDIN_FILENO);
    termios before;
    tcgetattr(STDOUT_FILENO, &before);

    static std::uint8_t frame[frame_buffer_bytes];
    frame[0] = 15;
    frame[frame_buffer_bytes - 1] = 15;
    child_report report{-1, 0, -1};
    if (terminal_open({frame, screen_width, screen_height}, input_spent)) {
        report.key = terminal_wait_for_key();
        terminal_close();
        termios after;
        tcgetattr(STDOUT_FILENO, &after);
        report.settings_kept = same_settings(before, after);

        // A line not yet ended would hide in canonical mode; a raw read sees it.
        termios peek = after;
        peek.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        peek.c_cc[VMIN] = 0;
        peek.c_cc[VTIME] = 0;
        tcsetattr(STDOUT_FILENO, TCSANOW, &peek);
        char left[16];
        ssize_t got = read(slave, left, sizeof left);
        report.bytes_left = got < 0 ? 0 : static_cast<int>(got);
        tcsetattr(STDOUT_FILENO, TCSANOW, &after);
    }
    ssize_t ignored = write(report_pipe, &report, sizeof report);
    (void)ignored;
    _exit(0);
}

const char entered[] = "\x1b[?1049h";
const char left_screen[] = "\x1b[?1049l";
const char query_end[] = "\x1b[c";
const char screen_cleared[] = "\x1b[2J";

// Plays the terminal's side of the start: waits for the query, gives the
// answer, and waits for the picture, which is drawn once the answers are in
// or their deadline has passed. Where the drawing starts in `seen`, or npos.
std::size_t answer_and_wait_for_picture(pty_child& run, const std::string& answer) {
    if (!run.read_until(query_end)) {
        return std::string::npos;
    }
    if (!answer.empty() &&
        write(run.master(), answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
        return std::string::npos;
    }
    std::size_t asked = run.seen.find(query_end);
    return run.read_until(screen_cleared, asked) ? run.seen.find(screen_cleared, asked)
                                                 : std::string::npos;
}

// Starts the backend in a child on run's terminal, keys from the terminal.
bool start_backend(pty_child& run, const char* graphics = nullptr,
                   const char* term = "xterm-256color") {
    return run.start([graphics, term](const std::string&, int slave, int report) {
        run_child(slave, input_terminal, -1, report, graphics, term);
    });
}

TEST(terminal_backend, key_codes_settings_and_the_rest_of_a_key) {
    struct key_case {
        const char* name;
        input_kind input;
        std::string typed; // on the terminal
        std::string piped; // on redirected input, then its end
        int key;
        bool unreadable = false; // input redirected from the pipe's write end
        bool spent = false;      // input read to its end for the picture, ended at the start
    };
    const key_case cases[] = {
        {"Ctrl-C is a key, not a signal", input_terminal, "\x03", "", 3},
        {"Enter reads as 13", input_terminal, "\r", "", 13},
        {"a letter", input_terminal, "q", "", 'q'},
        {"a cursor key, its rest discarded", input_terminal, "\x1b[A", "", 27},
        {"a function key, its rest discarded", input_terminal, "\x1b[15~", "", 27},
        {"a key while input is redirected", input_pipe, "\x1bOP", "", 27},
        {"a byte of redirected input", input_pipe, "", "z", 'z'},
        {"the end of redirected input", input_pipe, "", "", 0},
        {"redirected input that cannot be read ends it too", input_pipe, "", "", 0, true},
        {"the end of input spent on the picture is no key", input_pipe, "q", "", 'q', false, true},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        pty_child run;
        int stdin_pipe[2];
        ASSERT_EQ(pipe(stdin_pipe), 0);
        input_kind input = c.input;
        bool unreadable = c.unreadable;
        bool spent = c.spent;
        ASSERT_TRUE(run.start(
            [input, unreadable, spent, &stdin_pipe](const std::string&, int slave, int report) {
                close(stdin_pipe[unreadable ? 0 : 1]);
                run_child(slave, input, stdin_pipe[unreadable ? 1 : 0], report, nullptr,
                          "xterm-256color", spent);
            }));
        close(stdin_pipe[0]);
        if (c.spent) {
            close(stdin_pipe[1]);
            stdin_pipe[1] = -1;
        }

        EXPECT_NE(answer_and_wait_for_picture(run, ""), std::string::npos);
        if (!c.typed.empty()) {
            ASSERT_EQ(write(run.master(), c.typed.data(), c.typed.size()),
                      static_cast<ssize_t>(c.typed.size()));
        }
        if (c.input == input_pipe && c.typed.empty()) {
            if (!c.piped.empty()) {
                ASSERT_EQ(write(stdin_pipe[1], c.piped.data(), c.piped.size()),
                          static_cast<ssize_t>(c.piped.size()));
            } else {
                close(stdin_pipe[1]);
                stdin_pipe[1] = -1;
            }
        }
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string& seen = run.seen;

        child_report report{-1, 0, -1};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, c.key);
        EXPECT_EQ(report.settings_kept, 1);
        EXPECT_EQ(report.bytes_left, 0);
        EXPECT_NE(seen.find(left_screen), std::string::npos);
        // The cursor is hidden while the sheet is up and shown again after.
        std::size_t hidden = seen.find("\x1b[?25l");
        std::size_t shown = seen.rfind("\x1b[?25h");
        EXPECT_TRUE(hidden != std::string::npos && shown != std::string::npos && hidden < shown);

        if (stdin_pipe[1] >= 0) {
            close(stdin_pipe[1]);
        }
    }
}

TEST(terminal_backend, a_signal_puts_the_terminal_back_and_ends_the_process_by_it) {
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        pty_child run;
        termios before;
        ASSERT_EQ(tcgetattr(run.slave(), &before), 0);
        ASSERT_TRUE(run.start([](const std::string&, int slave, int report) {
            rlimit no_core{0, 0}; // the crash signals are sent, not real crashes
            setrlimit(RLIMIT_CORE, &no_core);
            run_child(slave, input_terminal, -1, report);
        }));

        ASSERT_TRUE(run.read_until(entered));
        termios during;
        ASSERT_EQ(tcgetattr(run.slave(), &during), 0);
        EXPECT_FALSE(same_settings(before, during));
        kill(run.pid(), signal_number);
        int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;

        termios after;
        ASSERT_EQ(tcgetattr(run.slave(), &after), 0);
        EXPECT_TRUE(same_settings(before, after));
        EXPECT_NE(run.seen.find(left_screen, run.seen.find(entered)), std::string::npos);
    }
}

enum picture_kind { braille_picture, kitty_picture, sixel_picture };

// Where the picture of each kind starts in what the terminal was sent.
std::size_t find_picture(const std::string& seen, picture_kind kind) {
    switch (kind) {
    case kitty_picture:
        return seen.find("\x1b_Ga=T,");
    case sixel_picture:
        return seen.find("\x1bP9;1q");
    case braille_picture:
        break;
    }
    // A braille cell: U+2800 to U+28FF, in UTF-8 E2 A0..A3 xx. The frame's
    // white corners give one at least.
    for (std::size_t at = seen.find('\xe2'); at != std::string::npos;
         at = seen.find('\xe2', at + 1)) {
        if (at + 1 < seen.size() && static_cast<unsigned char>(seen[at + 1]) >= 0xa0 &&
            static_cast<unsigned char>(seen[at + 1]) <= 0xa3) {
            return at;
        }
    }
    return std::string::npos;
}

// The terminals the query meets, and what each must get: its window size with
// or without pixels, its answers before the deadline and after the picture
// is up, the key then typed, and GLYMMER_GRAPHICS.
TEST(terminal_backend, the_picture_follows_the_answers_and_they_never_reach_the_keys) {
    const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
    const std::string xterm = "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c";
    struct answer_case {
        const char* name;
        winsize size;
        const char* graphics;
        std::string answer; // sent once the query is seen
        std::string late;   // sent once the picture is up, before the key
        picture_kind picture;
        bool asked;
        bool typed_ahead = false; // the key waits on the terminal before the start
        // A key among the answers ends the run once the wait for them is
        // over, before any picture; -1 when the key is typed on the picture.
        int key_in_answers = -1;
        const char* term = "xterm-256color";
    };
    const winsize with_pixels{35, 100, 900, 700};
    const winsize no_pixels{35, 100, 0, 0};
    const answer_case cases[] = {
        {"kitty", with_pixels, nullptr, kitty, "", kitty_picture, true},
        {"xterm as a VT340", with_pixels, nullptr, xterm, "", sixel_picture, true},
        {"both: kitty first", with_pixels, nullptr, "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", "",
         kitty_picture, true},
        {"tmux: the attributes and nothing else", with_pixels, nullptr, "\x1b[?1;2c", "",
         braille_picture, true},
        {"no answer at all: braille after the deadline", with_pixels, nullptr, "", "",
         braille_picture, true},
        {"an answer that comes after the deadline", with_pixels, nullptr, "", kitty,
         braille_picture, true},
        {"bytes that are no answer are a key", with_pixels, nullptr, "hello\x1b]\x07\x1b[Zxyz", "",
         braille_picture, true, false, 'h'},
        {"a key among the answers", with_pixels, nullptr, "\x1b_Gi=31;OK\x1b\\x\x1b[?62;c", "",
         kitty_picture, true, false, 'x'},
        {"an Escape among the answers", with_pixels, nullptr, "\x1b_Gi=31;OK\x1b\\\x1b\x1b[?62;c",
         "", kitty_picture, true, false, 27},
        {"half the attributes", with_pixels, nullptr, "\x1b[?62;", "", braille_picture, true},
        {"half a kitty answer", with_pixels, nullptr, "\x1b_Gi=31;O", "", braille_picture, true},
        {"half the attributes, the rest after the deadline", with_pixels, nullptr, "\x1b[?62;",
         "4c", braille_picture, true},
        {"pixel size from the answers", no_pixels, nullptr,
         "\x1b_Gi=31;OK\x1b\\\x1b[4;700;900t\x1b[6;20;9t\x1b[?62;c", "", kitty_picture, true},
        {"no pixel size anywhere", no_pixels, nullptr, kitty, "", braille_picture, true},
        {"forced braille asks nothing", with_pixels, "braille", kitty, "", braille_picture, false},
        {"forced sixel with a known size asks nothing", with_pixels, "sixel", kitty, "",
         sixel_picture, false},
        {"forced kitty still asks for the pixel size", no_pixels, "kitty", "\x1b[6;20;9t\x1b[?62;c",
         "", kitty_picture, true},
        {"an unknown name leaves the choice to the answers", with_pixels, "vt100", xterm, "",
         sixel_picture, true},
        {"a key typed before the start is the key", with_pixels, nullptr, kitty, "", kitty_picture,
         true, true, 'q'},
        {"kitty by its name, with the pixel size, is not asked", with_pixels, nullptr, "", "",
         kitty_picture, false, false, -1, "xterm-kitty"},
        {"kitty by its name, a key typed before the start is the key", with_pixels, nullptr, "", "",
         kitty_picture, false, true, 'q', "xterm-kitty"},
        {"kitty by its name is asked for the pixel size the system does not give", no_pixels,
         nullptr, "\x1b_Gi=31;OK\x1b\\\x1b[6;20;9t\x1b[?62;c", "", kitty_picture, true, false, -1,
         "xterm-kitty"},
        {"a picture named goes before kitty's name", with_pixels, "sixel", "", "", sixel_picture,
         false, false, -1, "xterm-kitty"},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        pty_child run;
        ASSERT_EQ(ioctl(run.slave(), TIOCSWINSZ, &c.size), 0);
        if (c.typed_ahead) {
            ASSERT_EQ(write(run.master(), "q", 1), 1);
        }
        ASSERT_TRUE(start_backend(run, c.graphics, c.term));

        std::string& seen = run.seen;
        if (c.asked) {
            ASSERT_TRUE(run.read_until(query_end));
            ASSERT_EQ(write(run.master(), c.answer.data(), c.answer.size()),
                      static_cast<ssize_t>(c.answer.size()));
        }
        const picture_kind kinds[] = {braille_picture, kitty_picture, sixel_picture};
        if (c.key_in_answers >= 0) {
            int status = run.wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            child_report report{-1, 0, -1};
            EXPECT_TRUE(run.read_report(&report, sizeof report));
            EXPECT_EQ(report.key, c.key_in_answers);
            EXPECT_EQ(report.settings_kept, 1);
            EXPECT_EQ(report.bytes_left, 0) << "bytes left for the shell";
            for (picture_kind kind : kinds) {
                EXPECT_EQ(find_picture(seen, kind), std::string::npos) << "picture kind " << kind;
            }
            EXPECT_EQ(seen.find(query_end) != std::string::npos, c.asked);
            continue;
        }
        // Nothing but the picture asked for ends the wait for it.
        for (int tries = 0; tries < 200; ++tries) {
            bool drawn = false;
            for (picture_kind kind : kinds) {
                drawn = drawn || find_picture(seen, kind) != std::string::npos;
            }
            if (drawn) {
                break;
            }
            run.take_output(100);
        }
        std::size_t picture = find_picture(seen, c.picture);
        EXPECT_NE(picture, std::string::npos);
        for (picture_kind kind : kinds) {
            if (kind != c.picture) {
                EXPECT_EQ(find_picture(seen, kind), std::string::npos) << "picture kind " << kind;
            }
        }
        EXPECT_EQ(seen.find(query_end) != std::string::npos, c.asked);
        std::string typed = c.late + "q";
        ASSERT_EQ(write(run.master(), typed.data(), typed.size()),
                  static_cast<ssize_t>(typed.size()));
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        child_report report{-1, 0, -1};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, 'q') << "an answer taken as the key";
        EXPECT_EQ(report.settings_kept, 1);
        EXPECT_EQ(report.bytes_left, 0) << "bytes left for the shell";
        // The image goes before the main screen comes back: kitty's by its
        // id, sixels with the screen they were drawn on.
        std::size_t left = seen.rfind(left_screen);
        ASSERT_NE(left, std::string::npos);
        if (c.picture == kitty_picture) {
            std::size_t removed = seen.rfind("\x1b_Ga=d,d=I,q=2,i=320\x1b\\", left);
            EXPECT_TRUE(removed != std::string::npos && removed > picture);
        } else if (c.picture == sixel_picture) {
            std::size_t cleared = seen.rfind(screen_cleared, left);
            EXPECT_TRUE(cleared != std::string::npos && cleared > picture);
        }
    }
}

// A resize draws the picture anew for the new size, taking the earlier image
// away first so that the two never stack: kitty's by its id, sixels with the
// screen they were drawn on. Too small for the exact picture, the picture is
// scaled down and the bottom line says what size shows it exactly.
TEST(terminal_backend, a_resize_replaces_the_image) {
    struct resize_case {
        const char* name;
        std::string answer;
        std::string image_start;
        std::string removal;
        // kitty by its name, with the pixel size, is asked nothing, before
        // the resizes or after them.
        const char* term = "xterm-256color";
    };
    const std::string kitty_removal = "\x1b_Ga=d,d=I,q=2,i=320\x1b\\";
    const resize_case cases[] = {
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "\x1b_Ga=T,", kitty_removal},
        {"sixel", "\x1b[?63;4c", "\x1bP9;1q", "\x1b[2J"},
        {"kitty by its name", "", "\x1b_Ga=T,", kitty_removal, "xterm-kitty"},
    };
    const char hint[] = "Exact picture from 40x16 cells; this terminal has 60x10.";
    for (const resize_case& c : cases) {
        SCOPED_TRACE(c.name);
        pty_child run;
        const winsize large{30, 80, 640, 480};
        const winsize small{10, 60, 480, 160};
        ASSERT_EQ(ioctl(run.slave(), TIOCSWINSZ, &large), 0);
        ASSERT_TRUE(start_backend(run, nullptr, c.term));

        std::string& seen = run.seen;
        if (!c.answer.empty()) {
            ASSERT_TRUE(run.read_until(query_end));
            ASSERT_EQ(write(run.master(), c.answer.data(), c.answer.size()),
                      static_cast<ssize_t>(c.answer.size()));
        }
        ASSERT_TRUE(run.read_until(c.image_start));
        std::size_t first = seen.find(c.image_start);
        EXPECT_EQ(seen.find(hint), std::string::npos);
        // The pseudo-terminal is no controlling terminal here, so the signal
        // a resize brings is sent by hand.
        ASSERT_EQ(ioctl(run.slave(), TIOCSWINSZ, &small), 0);
        kill(run.pid(), SIGWINCH);
        EXPECT_TRUE(run.read_until(hint));
        std::size_t second = seen.find(c.image_start, first + 1);
        ASSERT_NE(second, std::string::npos);
        std::size_t removed = seen.find(c.removal, first);
        EXPECT_TRUE(removed != std::string::npos && removed < second);
        // 10 rows of 16 pixels leave 144 above the bottom line. The kitty
        // image is a PNG file, whose first 24 bytes (its signature and the
        // start of its header, up to the width 192 and the height 144) are
        // these 32 digits of base64.
        const std::string scaled =
            c.removal == kitty_removal ? "iVBORw0KGgoAAAANSUhEUgAAAMAAAACQ" : "\"1;1;192;144";
        EXPECT_NE(seen.find(scaled, second), std::string::npos);

        ASSERT_EQ(ioctl(run.slave(), TIOCSWINSZ, &large), 0);
        kill(run.pid(), SIGWINCH);
        std::size_t third = std::string::npos;
        for (int tries = 0; tries < 200 && third == std::string::npos; ++tries) {
            run.take_output(100);
            third = seen.find(c.image_start, second + 1);
        }
        ASSERT_NE(third, std::string::npos);
        EXPECT_NE(seen.find(c.removal, second), std::string::npos);
        EXPECT_EQ(seen.find(hint, third), std::string::npos) << "the hint stays";
        EXPECT_EQ(seen.find(query_end) != std::string::npos, !c.answer.empty());

        ASSERT_EQ(write(run.master(), "q", 1), 1);
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        child_report report{-1, 0, -1};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, 'q');
    }
}

// TERM unset, empty or "dumb": the terminal is left alone, not a byte is sent
// to it, and the run goes on headless.
TEST(terminal_backend, a_dumb_terminal_gets_no_escape_sequence) {
    for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
        SCOPED_TRACE(term == nullptr ? "unset" : term);
        pty_child run;
        ASSERT_TRUE(start_backend(run, nullptr, term));
        std::string& seen = run.seen;
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        child_report report{0, 0, 0};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, -1) << "the terminal backend opened";
        EXPECT_EQ(seen, "");
    }
}

} // namespace

namespace {

// Bytes the terminal sends after a pause, taking the program's output
// meanwhile.
struct timed_piece {
    int pause_ms;
    std::string bytes;
};

long long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool play(pty_child& run, const std::vector<timed_piece>& pieces) {
    for (const timed_piece& piece : pieces) {
        long long until = now_ms() + piece.pause_ms;
        for (long long left = piece.pause_ms; left > 0; left = until - now_ms()) {
            run.take_output(static_cast<int>(left));
        }
        if (write(run.master(), piece.bytes.data(), piece.bytes.size()) !=
            static_cast<ssize_t>(piece.bytes.size())) {
            return false;
        }
    }
    return true;
}

// The answers of a kitty terminal, one piece a byte with a pause before each.
std::vector<timed_piece> byte_by_byte(const std::string& bytes, int pause_ms) {
    std::vector<timed_piece> pieces;
    for (char byte : bytes) {
        pieces.push_back({pause_ms, std::string(1, byte)});
    }
    return pieces;
}

std::string repeated(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += piece;
    }
    return all;
}

} // namespace

// A real terminal's timing: answers over a slow line, in bursts of any size,
// after the deadline, after the key, and with a key among them. No answer
// byte may end the run or be left for the shell; a key typed while the
// answers are awaited ends the run once they are in, before any picture.
TEST(terminal_backend, answers_in_any_timing_are_skipped_and_keys_among_them_kept) {
    const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
    const std::string attributes = "\x1b[?62;c";
    struct timing_case {
        const char* name;
        std::vector<timed_piece> answers;        // once the query is seen
        picture_kind picture;                    // drawn once the pieces are out
        std::vector<timed_piece> after_key = {}; // right after the key
        int key_in_answers = -1;
        std::string typed = "q"; // on the picture, when no key was among the answers
    };
    const timing_case cases[] = {
        {"a slow line: a byte every 60 ms", byte_by_byte(kitty_ok + attributes, 60),
         braille_picture},
        {"a slower line: a byte every 100 ms", byte_by_byte(kitty_ok + attributes, 100),
         braille_picture},
        {"a burst of 2 KB of answers", {{0, repeated(kitty_ok, 150) + attributes}}, kitty_picture},
        {"a burst of 20 KB of answers, cut anywhere",
         {{0, repeated(kitty_ok, 1000)}, {0, repeated(kitty_ok, 500) + attributes}},
         kitty_picture},
        {"all answers after the deadline", {{300, kitty_ok + attributes}}, braille_picture},
        {"the answers after the key", {}, braille_picture, {{30, kitty_ok}, {80, attributes}}},
        {"a key between the answers",
         {{0, kitty_ok}, {30, "x"}, {30, attributes}},
         braille_picture,
         {},
         'x'},
        {"a key in the middle of a slow answer",
         {{0, "\x1b_Gi=31;"}, {40, "y"}, {40, "OK\x1b\\" + attributes}},
         braille_picture,
         {},
         'y'},
        {"an Escape alone once the answers are in",
         {{0, kitty_ok + attributes}},
         kitty_picture,
         {},
         -1,
         "\x1b"},
        {"an Escape alone while answers are still awaited",
         {{0, kitty_ok}},
         braille_picture,
         {},
         -1,
         "\x1b"},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        const winsize size{35, 100, 900, 700};
        pty_child run(&size);
        ASSERT_TRUE(start_backend(run));
        ASSERT_TRUE(run.read_until(query_end));
        ASSERT_TRUE(play(run, c.answers));
        if (c.key_in_answers < 0) {
            ASSERT_TRUE(run.read_until(screen_cleared, run.seen.find(query_end)));
            const picture_kind kinds[] = {braille_picture, kitty_picture, sixel_picture};
            for (int tries = 0;
                 tries < 100 && find_picture(run.seen, c.picture) == std::string::npos; ++tries) {
                run.take_output(100);
            }
            for (picture_kind kind : kinds) {
                EXPECT_EQ(find_picture(run.seen, kind) != std::string::npos, kind == c.picture)
                    << "picture kind " << kind;
            }
            ASSERT_TRUE(play(run, {{0, c.typed}}));
            ASSERT_TRUE(play(run, c.after_key));
        }
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        child_report report{-1, 0, -1};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, c.key_in_answers >= 0 ? c.key_in_answers
                                                    : static_cast<unsigned char>(c.typed[0]));
        EXPECT_EQ(report.settings_kept, 1);
        EXPECT_EQ(report.bytes_left, 0) << "bytes left for the shell";
        if (c.key_in_answers >= 0) {
            EXPECT_EQ(run.seen.find(screen_cleared, run.seen.find(query_end) + 1),
                      std::string::npos)
                << "drawn before the key ended the run";
        }
    }
}

// What the terminal can show may change with its window: xterm holds the
// largest sixel image to it. A resize asks again, and the picture takes the
// new answer; a terminal that answered nothing the first time is not asked
// again.
TEST(terminal_backend, a_resize_asks_again_for_the_largest_sixel_image) {
    struct reask_case {
        const char* name;
        std::string first;  // the answers at the start
        std::string again;  // the answers after the resize; empty: not asked
        std::string before; // the picture's size before the resize
        std::string after;  // and after it
    };
    const reask_case cases[] = {
        {"the window made larger", "\x1b[?2;0;480;360S\x1b[?63;4c", "\x1b[?2;0;960;720S\x1b[?63;4c",
         "\"1;1;480;360", "\"1;1;960;720"},
        {"the window made smaller", "\x1b[?2;0;960;720S\x1b[?63;4c",
         "\x1b[?2;0;640;480S\x1b[?63;4c", "\"1;1;960;720", "\"1;1;640;480"},
    };
    for (const reask_case& c : cases) {
        SCOPED_TRACE(c.name);
        const winsize size{40, 80, 1280, 960};
        pty_child run(&size);
        ASSERT_TRUE(start_backend(run));
        ASSERT_TRUE(run.read_until(query_end));
        ASSERT_TRUE(play(run, {{0, c.first}}));
        ASSERT_TRUE(run.read_until(c.before));
        std::size_t first_picture = run.seen.find(c.before);
        std::size_t asked = run.seen.size();
        kill(run.pid(), SIGWINCH);
        ASSERT_TRUE(run.read_until(query_end, asked)) << "not asked again";
        EXPECT_EQ(run.seen.find("\x1bP9;1q", first_picture + 1), std::string::npos)
            << "drawn before the answers";
        ASSERT_TRUE(play(run, {{0, c.again}}));
        EXPECT_TRUE(run.read_until(c.after, asked));
        ASSERT_TRUE(play(run, {{0, "q"}}));
        int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        child_report report{-1, 0, -1};
        EXPECT_TRUE(run.read_report(&report, sizeof report));
        EXPECT_EQ(report.key, 'q');
        EXPECT_EQ(report.bytes_left, 0);
    }
}

namespace {

#if defined(__x86_64__)
// Whether the traced process, stopped at the end of a write, has just
// written these bytes.
bool just_wrote(pid_t pid, const std::string& wanted) {
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    auto count = static_cast<long long>(regs.rax);
    if (regs.orig_rax != SYS_write || count <= 0) {
        return false;
    }
    std::string bytes(static_cast<std::size_t>(count), '\0');
    iovec local{bytes.data(), bytes.size()};
    iovec remote{reinterpret_cast<void*>(regs.rsi), bytes.size()};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == count &&
           bytes.find(wanted) != std::string::npos;
}
#endif

} // namespace

// A stop that comes while the question is being written, and is taken only
// once the write is done: the way back drops the answers on their way, so the
// terminal, taken again, must be asked again, and the picture is the one its
// answers choose. The child is traced so that the stop lands exactly then;
// as a session leader with no parent to continue it, the child drops the
// stop itself, so it gives the terminal back and takes it again at once.
TEST(terminal_backend, a_stop_just_after_the_question_asks_again) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "reading what the child writes needs x86-64 registers";
#else
    const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
    winsize size{50, 160, 1280, 1000};
    pty_child run(&size);
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(run.start([](const std::string&, int slave, int report) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(126);
        }
        raise(SIGSTOP);
        run_child(slave, input_terminal, -1, report);
    }));
    int status = 0;
    ASSERT_EQ(waitpid(run.pid(), &status, 0), run.pid());
    if (!WIFSTOPPED(status)) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    ptrace(PTRACE_SETOPTIONS, run.pid(), nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool at_entry = true;
    bool stop_sent = false;
    int pass = 0;
    for (;;) {
        ASSERT_EQ(ptrace(PTRACE_SYSCALL, run.pid(), nullptr, pass), 0);
        pass = 0;
        ASSERT_EQ(waitpid(run.pid(), &status, 0), run.pid());
        ASSERT_TRUE(WIFSTOPPED(status)) << "the child ended: " << status;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            if (!at_entry && !stop_sent && just_wrote(run.pid(), query_end)) {
                kill(run.pid(), SIGTSTP);
                stop_sent = true;
            }
            at_entry = !at_entry;
            continue;
        }
        if (stop_sent && WSTOPSIG(status) == SIGTSTP) {
            // The stop is taken now; the child goes on untraced.
            ASSERT_EQ(ptrace(PTRACE_DETACH, run.pid(), nullptr, SIGTSTP), 0);
            break;
        }
        pass = WSTOPSIG(status);
    }
    ASSERT_TRUE(run.read_until(query_end));
    std::size_t first = run.seen.find(query_end);
    // Asked again once the terminal is back, or drawn without asking.
    while (run.seen.find(query_end, first + 1) == std::string::npos &&
           run.seen.find(screen_cleared, first) == std::string::npos) {
        ASSERT_TRUE(run.take_output(10000)) << "neither asked again nor drawn";
    }
    std::size_t second = run.seen.find(query_end, first + 1);
    ASSERT_NE(second, std::string::npos) << "not asked again";
    ASSERT_EQ(write(run.master(), answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
    EXPECT_TRUE(run.read_until("\x1b_Ga=T,", second)) << "no kitty picture";
    ASSERT_EQ(write(run.master(), "q", 1), 1);
    child_report report{};
    ASSERT_TRUE(run.read_report(&report, sizeof report));
    EXPECT_EQ(report.key, 'q');
    EXPECT_EQ(report.settings_kept, 1);
#endif
}
