// Preloaded into glymmer and into min_window by bench/run, to time the start
// to the first frame from outside the programs. Both show their first frame
// and only then look at standard input for the key; the first read or poll of
// descriptor 0 thus marks the frame as shown. At that moment this library
// appends the wall-clock time, in microseconds, to the file that
// GLYMMER_FIRST_FRAME_FILE names. Only the C library is used, so that the
// probe loads nothing that the program would not load itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

bool noted = false;
// The C library's own functions. Plain pointers filled on first use, since a
// guarded static would need the C++ runtime.
ssize_t (*next_read)(int, void*, size_t) = nullptr;
int (*next_poll)(struct pollfd*, nfds_t, int) = nullptr;

void note_first_frame() {
    if (noted) {
        return;
    }
    noted = true;
    struct timeval now;
    gettimeofday(&now, nullptr);
    const char* path = getenv("GLYMMER_FIRST_FRAME_FILE");
    if (path == nullptr) {
        return;
    }
    int file = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0) {
        return;
    }
    char line[32];
    int length = snprintf(line, sizeof line, "%lld\n",
                          static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec);
    if (length > 0 && write(file, line, static_cast<size_t>(length)) < 0) {
        // Nothing to be done: the run then has no time, which bench/run sees.
    }
    close(file);
}

} // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t count) {
    if (next_read == nullptr) {
        next_read = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    }
    if (descriptor == STDIN_FILENO) {
        note_first_frame();
    }
    return next_read(descriptor, buffer, count);
}

extern "C" int poll(struct pollfd* descriptors, nfds_t count, int timeout) {
    if (next_poll == nullptr) {
        next_poll =
            reinterpret_cast<int (*)(struct pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (descriptors[i].fd == STDIN_FILENO) {
            note_first_frame();
        }
    }
    return next_poll(descriptors, count, timeout);
}
