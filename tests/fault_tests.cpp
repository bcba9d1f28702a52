// Faults while temp.wfn is written: a file system that refuses part way, and
// the process killed at every step of the conversion. Whatever happens, the
// earlier temp.wfn is either still there byte for byte or replaced by the
// complete new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fuzz/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

byte_vector earlier_temp_wfn() {
    return stepped_bytes(3000, 3, 11);
}

// A font whose image is about 12 KB, so that its writing spans several
// buffers of the stream.
byte_vector large_font() {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        sci_glyph& glyph = font.glyphs[code];
        glyph.width = 24 + code % 9;
        glyph.height = 20 + code % 11;
        std::size_t rows = std::size_t(glyph.height) * ((glyph.width + 7) / 8);
        glyph.rows = stepped_bytes(rows, unsigned(code) * 3, 1);
    }
    return font.build();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The status of a child that the system would not let be traced.
constexpr int untraceable_status = 126;

struct child_setup {
    rlim_t file_size_limit = RLIM_INFINITY;
    bool traced = false;
};

// Starts the program on font.001 in dir, its output into pipes (a file size
// limit does not apply to them) and standard input empty.
pid_t start_program(const fs::path& dir, const child_setup& setup, int* out, int* err) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        if (null < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(null, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Over the limit a write fails with EFBIG instead of the signal
        // ending the process; an ignored signal stays ignored across exec.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{setup.file_size_limit, setup.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(127);
        }
        if (setup.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(untraceable_status);
        }
        char program[] = GLYMMER_BINARY;
        char font[] = "font.001";
        char* argv[] = {program, font, nullptr};
        execv(program, argv);
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    *out = out_pipe[0];
    *err = err_pipe[0];
    return pid;
}

struct fault_case {
    const char* name;
    rlim_t limit; // bytes any one file may reach
};

// The limit cuts the temporary at each of its parts: before the magic, inside
// the magic, after the header, among the records, one byte short of the end.
TEST(faults, failed_write_keeps_the_earlier_temp_wfn) {
    byte_vector font = large_font();
    std::size_t image_size = expected_wgt_image(font.data(), font.size()).size();
    ASSERT_GT(image_size, 10000u);
    const fault_case cases[] = {
        {"nothing may be written", 0},      {"cut in the magic", 7},
        {"cut after the header", 17},       {"cut among the records", 5000},
        {"one byte short", image_size - 1},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        child_setup setup;
        setup.file_size_limit = c.limit;
        int out = -1;
        int err = -1;
        pid_t pid = start_program(dir.path(), setup, &out, &err);
        ASSERT_GT(pid, 0);
        std::string out_text = drain(out);
        std::string err_text = drain(err);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(out_text, glymmer_banner);
        // One line that names the file and the system's reason.
        EXPECT_NE(err_text.find("temp.wfn"), std::string::npos) << err_text;
        EXPECT_NE(err_text.find(std::strerror(EFBIG)), std::string::npos) << err_text;
        EXPECT_EQ(std::count(err_text.begin(), err_text.end(), '\n'), 1) << err_text;
        EXPECT_TRUE(read_file(dir / "temp.wfn") == earlier_temp_wfn());
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}))
            << "a temporary was left behind";
    }
}

// Runs the program under ptrace and kills it at its stop_at-th system call
// stop (entries and exits both count), or lets it run to its end when stop_at
// is past them. Returns the number of stops seen (-2 when the system refuses
// to trace, -1 when the program did not start), and through in_progress
// which of them found a conversion under way: a file in the directory beyond
// font.001 and the earlier temp.wfn.
int run_and_kill_at(const fs::path& dir, int stop_at, std::vector<bool>* in_progress) {
    child_setup setup;
    setup.traced = true;
    int out = -1;
    int err = -1;
    pid_t pid = start_program(dir, setup, &out, &err);
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0); // stopped at the exec
    if (WIFEXITED(status)) {
        drain(out);
        drain(err);
        return WEXITSTATUS(status) == untraceable_status ? -2 : -1;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int stops = 0;
    int signal_to_pass = 0;
    while (true) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal_to_pass) != 0) {
            break;
        }
        signal_to_pass = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal_to_pass = WSTOPSIG(status); // a real signal, delivered
            continue;
        }
        if (in_progress != nullptr) {
            in_progress->push_back(names_in(dir).size() > 2);
        }
        if (stops == stop_at) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        ++stops;
    }
    drain(out);
    drain(err);
    return stops;
}

// A kill can land anywhere; temp.wfn must then be the earlier file or the
// whole new one, never a part. A first, unkilled run finds where the
// conversion's own system calls lie; every stop among them and a few around
// them is then a kill point.
TEST(faults, kill_during_conversion_never_leaves_a_partial_temp_wfn) {
    byte_vector font = large_font();
    byte_vector image = expected_wgt_image(font.data(), font.size());

    std::vector<bool> in_progress;
    {
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        int stops = run_and_kill_at(dir.path(), INT32_MAX, &in_progress);
        if (stops == -2) {
            GTEST_SKIP() << "this system does not allow ptrace";
        }
        ASSERT_GT(stops, 0) << "the program did not start";
        ASSERT_TRUE(read_file(dir / "temp.wfn") == image) << "the unkilled run failed";
    }
    auto first = std::find(in_progress.begin(), in_progress.end(), true);
    auto last = std::find(in_progress.rbegin(), in_progress.rend(), true);
    ASSERT_NE(first, in_progress.end()) << "no temporary was ever seen";
    int from = std::max(0, static_cast<int>(first - in_progress.begin()) - 4);
    int to = static_cast<int>(in_progress.rend() - last) + 4;

    int killed_mid_write = 0;
    for (int stop = from; stop <= to; ++stop) {
        SCOPED_TRACE("killed at system call stop " + std::to_string(stop));
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        run_and_kill_at(dir.path(), stop, nullptr);
        byte_vector left = read_file(dir / "temp.wfn");
        EXPECT_TRUE(left == earlier_temp_wfn() || left == image)
            << "temp.wfn of " << left.size() << " bytes is neither file";
        if (names_in(dir.path()).size() > 2) {
            ++killed_mid_write;
            // A temporary that a kill left must not stop the next run.
            program_result again = run_glymmer_binary(dir.path(), {"font.001"});
            EXPECT_EQ(again.status, 0);
            EXPECT_TRUE(read_file(dir / "temp.wfn") == image);
        }
    }
    EXPECT_GT(killed_mid_write, 0) << "no kill landed while the temporary was written";
}

} // namespace
