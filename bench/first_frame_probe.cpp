// Preloaded into glymmer and into min_window by bench/run, to time the start
// to the first frame from inside the programs. The frame counts as shown at
// the first of two moments: when an XSync that follows the first picture sent
// to the X server (XPutImage or XShmPutImage, as SDL's software framebuffer
// sends it) returns, the server having drawn it; or when the program first
// looks at standard input for a key, which min_window does only after its
// frame. At that moment this library appends the wall-clock time, in
// microseconds, to the file that GLYMMER_FIRST_FRAME_FILE names. Only the C
// library is used, and the X functions are found at run time where the
// program has loaded them, so that the probe loads nothing of its own.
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
// X's types as plain words: the probe includes no X header and links no X
// library.
using put_image_call = int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned,
                               unsigned);
using shm_put_image_call = int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned,
                                   unsigned, int);
using sync_call = int (*)(void*, int);
put_image_call next_put_image = nullptr;
shm_put_image_call next_shm_put_image = nullptr;
sync_call next_sync = nullptr;
bool picture_sent = false;

// The next definition of an X function. A program that opens SDL with dlopen
// has X outside the global scope, where RTLD_NEXT does not look, so the
// library already loaded is asked by name.
void* next_x_function(const char* name, const char* library) {
    void* function = dlsym(RTLD_NEXT, name);
    if (function == nullptr) {
        void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (loaded != nullptr) {
            function = dlsym(loaded, name);
            dlclose(loaded);
        }
    }
    return function;
}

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

extern "C" int XPutImage(void* display, unsigned long drawable, void* context, void* image,
                         int source_x, int source_y, int x, int y, unsigned width,
                         unsigned height) {
    if (next_put_image == nullptr) {
        next_put_image =
            reinterpret_cast<put_image_call>(next_x_function("XPutImage", "libX11.so.6"));
    }
    picture_sent = true;
    return next_put_image(display, drawable, context, image, source_x, source_y, x, y, width,
                          height);
}

extern "C" int XShmPutImage(void* display, unsigned long drawable, void* context, void* image,
                            int source_x, int source_y, int x, int y, unsigned width,
                            unsigned height, int send_event) {
    if (next_shm_put_image == nullptr) {
        next_shm_put_image =
            reinterpret_cast<shm_put_image_call>(next_x_function("XShmPutImage", "libXext.so.6"));
    }
    picture_sent = true;
    return next_shm_put_image(display, drawable, context, image, source_x, source_y, x, y, width,
                              height, send_event);
}

extern "C" int XSync(void* display, int discard) {
    if (next_sync == nullptr) {
        next_sync = reinterpret_cast<sync_call>(next_x_function("XSync", "libX11.so.6"));
    }
    int result = next_sync(display, discard);
    if (picture_sent) {
        note_first_frame();
    }
    return result;
}
