// Replaces a file in one rename, so that a reader sees the earlier file or
// the whole new one and nothing in between; temp.wfn and the PNG screen's
// picture are written this way.
//
// The file is written without a name where the file system allows it (an
// O_TMPFILE file in the directory of the target), named only when complete
// and then renamed over the target; elsewhere a named temporary takes its
// place. While a temporary has a name, ending signals are held back, so only
// a kill that no process can catch can leave one behind.
#include "convert/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::string describe_error(const char* action, const char* file_name, int error) {
    return std::string("cannot ") + action + " " + file_name + ": " + std::strerror(error);
}

// The mode a newly created file would get: 0666 less the process's umask.
// The umask can only be read by setting it, so it is put straight back.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes every byte the vectors hold at the descriptor's position; false with
// errno set when the file system refuses. A short write is followed by
// another, which then names the reason (a full disk, a file size limit).
bool write_vectors(int descriptor, iovec* parts, int count) {
    while (count > 0) {
        ssize_t written = writev(descriptor, parts, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// The two passes: first the whole image with the held-back bytes left as 0,
// so that the file is complete but for those, then the patch that puts them
// in. There is no fsync: the file is named only once complete, and what this
// program writes is remade by any run.
bool write_passes(int descriptor, const file_image& image) {
    std::uint8_t placeholder[max_held_back] = {};
    std::uint8_t* bytes = const_cast<std::uint8_t*>(image.bytes.data());
    std::size_t after = image.held_back_at + image.held_back_count;
    iovec parts[3] = {
        {bytes, image.held_back_at},
        {placeholder, image.held_back_count},
        {bytes + after, image.bytes.size() - after},
    };
    if (!write_vectors(descriptor, parts, 3)) {
        return false;
    }
    if (image.held_back_count == 0) {
        return true;
    }
    ssize_t patched = pwrite(descriptor, bytes + image.held_back_at, image.held_back_count,
                             static_cast<off_t>(image.held_back_at));
    if (patched != static_cast<ssize_t>(image.held_back_count)) {
        if (patched >= 0) {
            errno = EIO;
        }
        return false;
    }
    return true;
}

// The directory part of file_name ("." for a plain name), for the unnamed
// file, which must lie on the same file system as the name it will take.
bool copy_directory_of(const char* file_name, char* directory, std::size_t room) {
    const char* slash = std::strrchr(file_name, '/');
    if (slash == nullptr) {
        return std::snprintf(directory, room, ".") > 0;
    }
    std::size_t length = slash == file_name ? 1 : static_cast<std::size_t>(slash - file_name);
    if (length >= room) {
        return false;
    }
    std::memcpy(directory, file_name, length);
    directory[length] = '\0';
    return true;
}

// Every catchable signal is held while a temporary has a name, so that none
// can end the process in between; they are delivered as soon as the name is
// gone. The file size signal stays out (it is ignored while writing) and so
// do the faults, whose handlers must run where they happen.
void hold_signals(sigset_t* earlier) {
    sigset_t held;
    sigfillset(&held);
    const int let_through[] = {SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    for (int signal_number : let_through) {
        sigdelset(&held, signal_number);
    }
    sigprocmask(SIG_BLOCK, &held, earlier);
}

void release_signals(const sigset_t* earlier) {
    sigprocmask(SIG_SETMASK, earlier, nullptr);
}

// Fills the Xs that end name with letters and digits that differ from one
// call to the next.
void fill_unique_suffix(char* name, unsigned attempt) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint8_t noise[6];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        std::uint32_t mix = static_cast<std::uint32_t>(getpid()) * 2654435761u + attempt;
        for (std::uint8_t& byte : noise) {
            mix = mix * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(mix >> 16);
        }
    }
    char* suffix = name + std::strlen(name) - sizeof noise;
    for (std::size_t i = 0; i < sizeof noise; ++i) {
        suffix[i] = letters[noise[i] % (sizeof letters - 1)];
    }
}

// Puts the complete temporary `name` in place of file_name. Where file_name
// is a regular file already, the two swap names in one step and the earlier
// file, now under the temporary name, is removed. A plain rename over an
// existing file would do the same, but ext4 (mounted as it is by default)
// then writes the new file's data out at once, in case the machine fails
// before it would have anyway; that costs a run more than its whole
// conversion. This program writes nothing that a run cannot make again, so
// it takes the swap. Where there is nothing to swap with, or the file system
// cannot swap, a plain rename.
int put_in_place(const char* name, const char* file_name) {
    struct stat target {};
    if (lstat(file_name, &target) == 0 && S_ISREG(target.st_mode) &&
        renameat2(AT_FDCWD, name, AT_FDCWD, file_name, RENAME_EXCHANGE) == 0) {
        if (unlink(name) == 0) {
            return 0;
        }
        // Something other than a file took file_name's place meanwhile: swap
        // back, and let the rename refuse it as it would have.
        renameat2(AT_FDCWD, name, AT_FDCWD, file_name, RENAME_EXCHANGE);
    }
    return std::rename(name, file_name);
}

enum link_outcome { link_done, link_failed, link_unsupported };

// Gives the unnamed file a fresh name beside file_name. The link goes through
// /proc, which works for any user; without /proc, AT_EMPTY_PATH, which needs
// privilege.
link_outcome link_unnamed_file(int descriptor, char* name, std::size_t room,
                               const char* file_name) {
    char self_path[64];
    std::snprintf(self_path, sizeof self_path, "/proc/self/fd/%d", descriptor);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (std::snprintf(name, room, "%s.XXXXXX", file_name) >= static_cast<int>(room)) {
            errno = ENAMETOOLONG;
            return link_failed;
        }
        fill_unique_suffix(name, attempt);
        if (linkat(AT_FDCWD, self_path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
            return link_done;
        }
        if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
            if (linkat(descriptor, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) {
                return link_done;
            }
            if (errno != EEXIST) {
                return link_unsupported;
            }
        }
        if (errno != EEXIST) {
            return link_failed;
        }
    }
    return link_failed;
}

enum write_route { route_done, route_unsupported };

struct write_attempt {
    write_route route;
    std::string failure;
};

std::string fail_with(const char* action, const char* file_name, int error) {
    return describe_error(action, file_name, error);
}

// The file is written without a name, named when complete and renamed over
// file_name: a kill during the writing leaves nothing, and only one between
// the link and the rename leaves the complete file under a temporary name.
write_attempt write_unnamed(const file_image& image, const char* file_name, int* kept) {
    char directory[PATH_MAX];
    if (!copy_directory_of(file_name, directory, sizeof directory)) {
        return {route_done, fail_with("create a temporary file for", file_name, ENAMETOOLONG)};
    }
    int descriptor = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        // File systems and kernels without unnamed files say so in these ways.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return {route_unsupported, {}};
        }
        return {route_done, fail_with("create a temporary file for", file_name, errno)};
    }
    // The mode comes last, after every write: a mode without write permission
    // must not stop the writer.
    if (!write_passes(descriptor, image) || fchmod(descriptor, new_file_mode()) != 0) {
        int error = errno;
        close(descriptor);
        return {route_done, fail_with("write", file_name, error)};
    }
    char name[PATH_MAX];
    sigset_t earlier;
    hold_signals(&earlier);
    link_outcome linked = link_unnamed_file(descriptor, name, sizeof name, file_name);
    int error = errno;
    if (linked == link_done && put_in_place(name, file_name) != 0) {
        error = errno;
        unlink(name);
        linked = link_failed;
    }
    release_signals(&earlier);
    if (linked != link_done) {
        close(descriptor);
        if (linked == link_unsupported) {
            return {route_unsupported, {}};
        }
        return {route_done, fail_with("replace", file_name, error)};
    }
    *kept = descriptor;
    return {route_done, ""};
}

// Where unnamed files are not to be had: a named temporary, with every
// catchable signal held from its creation to its rename or removal.
std::string write_named(const file_image& image, const char* file_name, int* kept) {
    char name[PATH_MAX];
    if (std::snprintf(name, sizeof name, "%s.XXXXXX", file_name) >= static_cast<int>(sizeof name)) {
        return fail_with("create a temporary file for", file_name, ENAMETOOLONG);
    }
    sigset_t earlier;
    hold_signals(&earlier);
    int descriptor = mkostemp(name, O_CLOEXEC);
    if (descriptor < 0) {
        int error = errno;
        release_signals(&earlier);
        return fail_with("create a temporary file for", file_name, error);
    }
    const char* action = "write";
    bool done = write_passes(descriptor, image) && fchmod(descriptor, new_file_mode()) == 0;
    if (done && put_in_place(name, file_name) != 0) {
        action = "replace";
        done = false;
    }
    int error = errno;
    if (!done) {
        unlink(name);
        close(descriptor);
    }
    release_signals(&earlier);
    if (!done) {
        return fail_with(action, file_name, error);
    }
    *kept = descriptor;
    return "";
}

} // namespace

std::string replace_file(const file_image& image, const char* file_name, int* kept) {
    int descriptor = -1;
    if (image.held_back_count > max_held_back ||
        image.held_back_at + image.held_back_count > image.bytes.size()) {
        return std::string(file_name) + " not written: the image is incomplete";
    }
    // Past a file size limit a write must fail like any other, not end the
    // process by its signal.
    struct sigaction ignore {};
    struct sigaction earlier {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &earlier);
    write_attempt attempt = write_unnamed(image, file_name, &descriptor);
    if (attempt.route == route_unsupported) {
        attempt.failure = write_named(image, file_name, &descriptor);
    }
    sigaction(SIGXFSZ, &earlier, nullptr);
    if (kept != nullptr) {
        *kept = descriptor;
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    return attempt.failure;
}
