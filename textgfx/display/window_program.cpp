// The window shown by a program of its own. The ordinary program is linked
// static, which spares every run the dynamic loader but leaves it no way to
// load SDL; when a window is wanted, it replaces itself by exec with
// glymmer-window, which shows the frame, waits for the key and ends the run.
// The process stays the same one throughout, so its parent, its signals and
// its exit status are the run's.
//
// Loading SDL and the libraries behind it takes many times longer than
// converting the font and drawing the sheet, so the window program starts
// before the font is even read: the process forks, the parent becomes the
// window program and loads SDL, and the child reads, converts and draws as
// any run does, then hands the frame over through a pipe and ends. A child
// that ends without a frame (the font was refused, or a file could not be
// written) has said why itself; the window program then ends with its status
// and shows nothing. Where the early start cannot be had, the finished frame
// goes over in an anonymous memory file instead, by the same exec.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "textgfx/display.h"
#include "textgfx/display/backends.h"
#include "textgfx/screen.h"

namespace {

constexpr const char window_program_name[] = "glymmer-window";
// Where an installed program finds it: the helper programs' folder beside
// the folder of the program itself.
constexpr const char installed_folder[] = "../libexec/glymmer/";

// The argument that tells the window program to show a window or nothing.
constexpr const char only_window_argument[] = "window";

char window_program_path[PATH_MAX];
const std::uint8_t* handed_frame = nullptr;
// The running program as it was started (argv[0]), for a system without
// /proc/self/exe; null when the program did not say.
const char* started_as = nullptr;
bool handed_only_window = false;
// Set once the program chose to show its window by this program.
bool window_program_chosen = false;
// In the child of an early start: the pipe the frame goes into; -1 otherwise.
int early_frame_pipe = -1;

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Looks for the window program in the folder that holds program (a path
// with at least one slash): beside it, where a build tree has both, and then
// in the installed place.
bool find_beside(const char* program) {
    const char* slash = std::strrchr(program, '/');
    if (slash == nullptr) {
        return false;
    }
    auto folder_length = static_cast<int>(slash + 1 - program);
    for (const char* folder : {"", installed_folder}) {
        int written = std::snprintf(window_program_path, sizeof window_program_path, "%.*s%s%s",
                                    folder_length, program, folder, window_program_name);
        if (written > 0 && static_cast<std::size_t>(written) < sizeof window_program_path &&
            access(window_program_path, X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The running program's path from the name it was started by: as given when
// it holds a slash, else found as the shell found it, in the absolute
// folders of PATH. An empty or relative entry of PATH stands for the current
// directory, which says nothing about where the program lies, so it is
// skipped.
bool resolve_started_as(char* resolved) {
    if (started_as == nullptr || started_as[0] == '\0') {
        return false;
    }
    if (std::strchr(started_as, '/') != nullptr) {
        return realpath(started_as, resolved) != nullptr;
    }
    const char* path = std::getenv("PATH");
    while (path != nullptr && *path != '\0') {
        const char* end = std::strchr(path, ':');
        std::size_t length =
            end == nullptr ? std::strlen(path) : static_cast<std::size_t>(end - path);
        char candidate[PATH_MAX];
        if (path[0] == '/' &&
            std::snprintf(candidate, sizeof candidate, "%.*s/%s", static_cast<int>(length), path,
                          started_as) < static_cast<int>(sizeof candidate) &&
            access(candidate, X_OK) == 0 && realpath(candidate, resolved) != nullptr) {
            return true;
        }
        path = end == nullptr ? nullptr : end + 1;
    }
    return false;
}

// Tries the folder of the running program as the kernel names it, then as
// its start named it (where /proc is absent), then the folder it was
// installed to.
bool find_window_program() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        if (find_beside(self)) {
            return true;
        }
    }
    if (resolve_started_as(self) && find_beside(self)) {
        return true;
    }
#ifdef GLYMMER_LIBEXEC_DIR
    return find_beside(GLYMMER_LIBEXEC_DIR "/");
#else
    return false;
#endif
}

bool write_all(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t step = write(descriptor, bytes, count);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return false;
        }
        bytes += step;
        count -= static_cast<std::size_t>(step);
    }
    return true;
}

// The child's end of an early start: the frame goes to the window program,
// all that the run wrote before it is out, and the child ends. Returns only
// when the window program did not take the frame.
void hand_over_early() {
    std::fflush(nullptr);
    // A window program that went away must not end this process unseen.
    struct sigaction ignore;
    struct sigaction saved;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved);
    bool sent = write_all(early_frame_pipe, handed_frame, frame_buffer_bytes);
    close(early_frame_pipe);
    early_frame_pipe = -1;
    if (sent) {
        _exit(0);
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

// Returns only when the hand-over failed.
void exec_window_program() {
    int frame_file = memfd_create("glymmer-frame", 0);
    if (frame_file < 0) {
        return;
    }
    if (write_all(frame_file, handed_frame, frame_buffer_bytes) &&
        lseek(frame_file, 0, SEEK_SET) == 0) {
        char descriptor[16];
        std::snprintf(descriptor, sizeof descriptor, "%d", frame_file);
        char only_window[sizeof only_window_argument];
        std::memcpy(only_window, only_window_argument, sizeof only_window);
        char* arguments[] = {window_program_path, descriptor, const_cast<char*>(display_title()),
                             handed_only_window ? only_window : nullptr, nullptr};
        std::fflush(nullptr);
        execv(window_program_path, arguments);
    }
    close(frame_file);
}

} // namespace

// Without a display server to talk to, only a driver named in SDL_VIDEODRIVER
// could start; telling so here spares loading SDL, or starting the window
// program, at all.
bool window_display_possible() {
    return is_set("SDL_VIDEODRIVER") || is_set("DISPLAY") || is_set("WAYLAND_DISPLAY");
}

void start_window_program_early(bool only_window) {
    if (!window_program_chosen || !window_display_possible() || !find_window_program()) {
        return;
    }
    // The frame, from the child to the window program; and the window
    // program's start, for the child: closed by the exec, or given a byte
    // when the exec failed.
    int frame_pipe[2];
    int started_pipe[2];
    if (pipe2(frame_pipe, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(started_pipe, O_CLOEXEC) != 0) {
        close(frame_pipe[0]);
        close(frame_pipe[1]);
        return;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        for (int end : {frame_pipe[0], frame_pipe[1], started_pipe[0], started_pipe[1]}) {
            close(end);
        }
        return;
    }
    if (child == 0) {
        close(frame_pipe[0]);
        close(started_pipe[1]);
        // The run is the window program's: when it ends, however, this
        // child's work is for nobody.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        char failed;
        ssize_t got;
        do {
            got = read(started_pipe[0], &failed, 1);
        } while (got < 0 && errno == EINTR);
        close(started_pipe[0]);
        // Nothing is written yet, not even the banner that stdio holds: where
        // the window program did not start, the parent goes on with the run
        // alone.
        if (got != 0 || getppid() != parent) {
            _exit(0);
        }
        early_frame_pipe = frame_pipe[1];
        return;
    }
    close(frame_pipe[1]);
    close(started_pipe[0]);
    // The frame's end stays open across the exec; the other is closed by it.
    fcntl(frame_pipe[0], F_SETFD, 0);
    char source[48];
    std::snprintf(source, sizeof source, "%d:%ld", frame_pipe[0], static_cast<long>(child));
    char only_window_word[sizeof only_window_argument];
    std::memcpy(only_window_word, only_window_argument, sizeof only_window_word);
    char* arguments[] = {window_program_path, source, const_cast<char*>(display_title()),
                         only_window ? only_window_word : nullptr, nullptr};
    execv(window_program_path, arguments);
    // The child ends at once, and the run goes on here as if it had not
    // started.
    [[maybe_unused]] ssize_t written = write(started_pipe[1], "x", 1);
    close(started_pipe[1]);
    close(frame_pipe[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool window_program_open(const std::uint8_t* frame, bool only_window) {
    if (early_frame_pipe >= 0) {
        handed_frame = frame;
        return true;
    }
    if (!window_display_possible() || !find_window_program()) {
        return false;
    }
    handed_frame = frame;
    handed_only_window = only_window;
    return true;
}

int window_program_wait_for_key() {
    if (early_frame_pipe >= 0) {
        hand_over_early();
    } else {
        exec_window_program();
    }
    return -1;
}

void window_program_close() {
    handed_frame = nullptr;
}

void use_window_program(const char* program) {
    started_as = program;
    window_program_chosen = true;
    window_open_call = window_program_open;
    window_wait_for_key_call = window_program_wait_for_key;
    window_close_call = window_program_close;
}
