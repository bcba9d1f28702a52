// A terminal for bench/run that shows nothing: it runs a program on a
// pseudo-terminal of a given size in cells and pixels, answers the questions
// that glymmer asks as kitty or as xterm with sixel graphics would, reads
// everything the program writes, and, once the program has been quiet for a
// while (the picture is out), notes the CPU time it has used so far and how
// often it wakes while nobody touches it; then it sends a key and waits for
// the end.
//
// Usage: pty_terminal kitty|sixel COLUMNS ROWS CELL_WIDTH CELL_HEIGHT PROGRAM ARGS...
// Prints one line: "CPU_MICROSECONDS BYTES WAKEUPS_PER_SECOND STATUS". With
// PTY_TERMINAL_OUTPUT set, everything the program wrote up to the picture's
// end also goes to the file it names.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// How long the program must stay silent for its picture to count as out,
// and how long its idle wake-ups are counted.
constexpr int quiet_ms = 300;
constexpr int idle_ms = 1000;

long long now_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The CPU time of the process so far, from the scheduler's own account (in
// nanoseconds, unlike the clock ticks of /proc/PID/stat).
long long cpu_us(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    stat >> ns;
    return ns < 0 ? -1 : ns / 1000;
}

// Context switches of every thread: each is a wake-up of the process.
long long switches(pid_t pid) {
    long long total = 0;
    std::string base = "/proc/" + std::to_string(pid) + "/task/";
    // glymmer runs one thread; the main thread's numbers are its numbers.
    std::ifstream status(base + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            total += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return total;
}

void write_all(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        ssize_t step = write(fd, text.data() + at, text.size() - at);
        if (step <= 0) {
            return;
        }
        at += static_cast<std::size_t>(step);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: pty_terminal kitty|sixel COLUMNS ROWS CELL_WIDTH "
                             "CELL_HEIGHT PROGRAM ARGS...\n");
        return 2;
    }
    bool kitty = std::strcmp(argv[1], "kitty") == 0;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[2]));
    size.ws_row = static_cast<unsigned short>(std::atoi(argv[3]));
    int cell_width = std::atoi(argv[4]);
    int cell_height = std::atoi(argv[5]);
    size.ws_xpixel = static_cast<unsigned short>(size.ws_col * cell_width);
    size.ws_ypixel = static_cast<unsigned short>(size.ws_row * cell_height);

    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) {
        setenv("TERM", kitty ? "xterm-kitty" : "xterm-256color", 1);
        setenv("GLYMMER_GRAPHICS", kitty ? "kitty" : "sixel", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(argv[6], argv + 6);
        _exit(127);
    }

    std::string seen;
    std::size_t answered_up_to = 0;
    long long bytes = 0;
    long long last_output = now_us();
    char buffer[65536];
    for (;;) {
        pollfd watched = {master, POLLIN, 0};
        int ready = poll(&watched, 1, 20);
        if (ready > 0) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            bytes += got;
            last_output = now_us();
            seen.append(buffer, static_cast<std::size_t>(got));
            // The questions end with the device attributes request; the
            // answers go back in the order a terminal gives them.
            std::size_t request = seen.find("\x1b[c", answered_up_to);
            if (request != std::string::npos) {
                std::string answer;
                std::string questions = seen.substr(answered_up_to, request - answered_up_to);
                if (kitty && questions.find("\x1b_G") != std::string::npos) {
                    answer += "\x1b_Gi=31;OK\x1b\\";
                }
                if (!kitty && questions.find("\x1b[?2;1;0S") != std::string::npos) {
                    answer += "\x1b[?2;0;" + std::to_string(size.ws_xpixel) + ";" +
                              std::to_string(size.ws_ypixel) + "S";
                }
                if (questions.find("\x1b[14t") != std::string::npos) {
                    answer += "\x1b[4;" + std::to_string(size.ws_ypixel) + ";" +
                              std::to_string(size.ws_xpixel) + "t";
                }
                if (questions.find("\x1b[16t") != std::string::npos) {
                    answer += "\x1b[6;" + std::to_string(cell_height) + ";" +
                              std::to_string(cell_width) + "t";
                }
                answer += kitty ? "\x1b[?62;c" : "\x1b[?62;4c";
                write_all(master, answer);
                answered_up_to = request + 3;
            }
        } else if (ready == 0 && bytes > 0 && now_us() - last_output > quiet_ms * 1000) {
            break;
        }
        if (now_us() - last_output > 10 * 1000000LL) {
            std::fprintf(stderr, "pty_terminal: the program went quiet without a picture\n");
            break;
        }
    }
    long long used = cpu_us(child);
    if (const char* keep = std::getenv("PTY_TERMINAL_OUTPUT")) {
        std::ofstream(keep, std::ios::binary) << seen;
    }
    long long before = switches(child);
    long long idle_start = now_us();
    // Drain whatever comes meanwhile, but count the wake-ups only.
    while (now_us() - idle_start < idle_ms * 1000) {
        pollfd watched = {master, POLLIN, 0};
        if (poll(&watched, 1, 50) > 0 && read(master, buffer, sizeof buffer) <= 0) {
            break;
        }
    }
    long long after = switches(child);
    double wakeups = static_cast<double>(after - before) * 1000.0 / idle_ms;

    write_all(master, "q");
    int status = 0;
    // The way out writes too; read it so that the program never blocks.
    for (;;) {
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            break;
        }
        pollfd watched = {master, POLLIN, 0};
        if (poll(&watched, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) {
            waitpid(child, &status, 0);
            break;
        }
    }
    std::printf("%lld %lld %.1f %d\n", used, bytes, wakeups,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
