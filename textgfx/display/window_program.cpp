// The window of the static program: shown by a program of its own. glymmer
// is linked static, which spares every run the dynamic loader but leaves it
// no way to load SDL; when a window is wanted, the run converts the font and
// draws its frame as any run does, then replaces itself by exec with
// glymmer-window, which shows the frame, waits for the key and ends the run.
// The frame goes over in an anonymous memory file (frame_file.h). The process
// stays the same one throughout, so its parent, its signals and its exit
// status are the run's.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "textgfx/display.h"
#include "textgfx/display/backends.h"
#include "textgfx/display/frame_file.h"

namespace {

constexpr const char window_program_name[] = "glymmer-window";
// Where an installed program finds it: the helper programs' folder beside
// the folder of the program itself.
constexpr const char installed_folder[] = "../libexec/glymmer/";

// The arguments that tell the window program to show a window or nothing,
// that standard input was read to its end for the picture, and that the run
// ends with status 1.
constexpr const char only_window_argument[] = "window";
constexpr const char input_spent_argument[] = "input-spent";
constexpr const char run_failed_argument[] = "failed";

char window_program_path[PATH_MAX];
frame_view handed_frame = {nullptr, 0, 0};
bool handed_only_window = false;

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

// The running program's path from the name it was started by (argv[0], which
// the C library keeps for the program): as given when it holds a slash, else found as the shell
// found it, in the absolute folders of PATH. An empty or relative entry of PATH stands for the
// current directory, which says nothing about where the program lies, so it is skipped.
bool resolve_started_as(char* resolved) {
    const char* started_as = program_invocation_name;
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

// Returns only when the hand-over failed.
void exec_window_program() {
    int frame_file = memfd_create("glymmer-frame", 0);
    if (frame_file < 0) {
        return;
    }
    if (write_frame_file(frame_file, handed_frame) && lseek(frame_file, 0, SEEK_SET) == 0) {
        char descriptor[16];
        std::snprintf(descriptor, sizeof descriptor, "%d", frame_file);
        char only_window[sizeof only_window_argument];
        std::memcpy(only_window, only_window_argument, sizeof only_window);
        char input_spent[sizeof input_spent_argument];
        std::memcpy(input_spent, input_spent_argument, sizeof input_spent);
        char run_failed[sizeof run_failed_argument];
        std::memcpy(run_failed, run_failed_argument, sizeof run_failed);
        char* arguments[7] = {window_program_path, descriptor, const_cast<char*>(display_title())};
        char** next = arguments + 3;
        if (handed_only_window) {
            *next++ = only_window;
        }
        if (display_input_spent()) {
            *next++ = input_spent;
        }
        if (display_run_failed()) {
            *next = run_failed;
        }
        std::fflush(nullptr);
        execv(window_program_path, arguments);
    }
    close(frame_file);
}

} // namespace

bool window_open(frame_view frame, bool only_window) {
    if (!window_display_possible() || !find_window_program()) {
        return false;
    }
    handed_frame = frame;
    handed_only_window = only_window;
    return true;
}

int window_wait_for_key() {
    exec_window_program();
    return -1;
}

void window_close() {
    handed_frame = {nullptr, 0, 0};
}
