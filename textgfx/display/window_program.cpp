// The window shown by a program of its own. The ordinary program is linked
// static, which spares every run the dynamic loader but leaves it no way to
// load SDL; when a window is wanted, it writes the finished frame into an
// anonymous memory file and replaces itself by exec with glymmer-window,
// which shows that frame, waits for the key and ends the run. The process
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
bool handed_only_window = false;

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Tries the folder of the running program, where a build tree has both, and
// then the installed place.
bool find_window_program() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (slash == nullptr) {
        return false;
    }
    slash[1] = '\0';
    for (const char* folder : {"", installed_folder}) {
        int written = std::snprintf(window_program_path, sizeof window_program_path, "%s%s%s", self,
                                    folder, window_program_name);
        if (written > 0 && static_cast<std::size_t>(written) < sizeof window_program_path &&
            access(window_program_path, X_OK) == 0) {
            return true;
        }
    }
    return false;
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
        char* arguments[] = {window_program_path, descriptor,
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

bool window_program_open(const std::uint8_t* frame, bool only_window) {
    if (!window_display_possible() || !find_window_program()) {
        return false;
    }
    handed_frame = frame;
    handed_only_window = only_window;
    return true;
}

int window_program_wait_for_key() {
    exec_window_program();
    return -1;
}

void window_program_close() {
    handed_frame = nullptr;
}

void use_window_program() {
    window_open_call = window_program_open;
    window_wait_for_key_call = window_program_wait_for_key;
    window_close_call = window_program_close;
}
