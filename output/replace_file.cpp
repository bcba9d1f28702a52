// Replaces a file in one rename, so that a reader sees the earlier file or
// the whole new one and nothing in between; the converted font and every
// picture or font file the program writes go this way.
//
// The file is written without a name where the file system allows it (an
// O_TMPFILE file in the directory of the target), named only when complete
// and then renamed over the target; elsewhere a named temporary takes its
// place. The temporary's name is short and is given relative to the open
// directory, so it fits wherever the target's own name fits. While a
// temporary has a name every catchable signal is held back, so only a kill
// that no process can catch can leave one behind.
#include "output/replace_file.h"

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

// The two passes of a named temporary: first the whole image with the
// held-back bytes left as 0, so that the file is complete but for those, then
// the patch that puts them in. There is no fsync: the file takes the target's
// name only once complete, and what this program writes is remade by any
// run.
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

// The directory part of file_name, which holds a slash, where the temporary
// must lie: a rename cannot cross file systems.
bool copy_directory_of(const char* file_name, char* directory, std::size_t room) {
    const char* slash = std::strrchr(file_name, '/');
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
// gone. The faults are held too: sent with kill they wait like any other,
// and a real fault in these few calls ends the process whatever the mask.
void hold_signals(sigset_t* earlier) {
    sigset_t held;
    sigfillset(&held);
    sigprocmask(SIG_BLOCK, &held, earlier);
}

void release_signals(const sigset_t* earlier) {
    sigprocmask(SIG_SETMASK, earlier, nullptr);
}

// The temporary's name in the target's folder: short, so that it fits
// wherever the target's own name does, and hidden from a plain listing.
constexpr char temporary_pattern[] = ".glymmer-XXXXXX";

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

// Puts the complete temporary `name` (in the folder) in place of file_name
// (as the user gave it). Where file_name is there already, the two swap
// names in one step and the earlier file, now under the temporary name, is
// removed. A plain rename over an existing file would do the same, but ext4
// (mounted as it is by default) then writes the new file's data out at once,
// in case the machine fails before it would have anyway; that costs a run
// more than its whole conversion. This program writes nothing that a run
// cannot make again, so it takes the swap. The swap is tried without a look
// at file_name first: where there is nothing to swap with, or the file
// system cannot swap, it fails and a plain rename follows; a symbolic link
// swapped and removed ends as a rename over it would.
int put_in_place(int folder, const char* name, const char* file_name) {
    if (renameat2(folder, name, AT_FDCWD, file_name, RENAME_EXCHANGE) == 0) {
        if (unlinkat(folder, name, 0) == 0) {
            return 0;
        }
        // Something other than a file took file_name's place meanwhile: swap
        // back, and let the rename refuse it as it would have.
        renameat2(folder, name, AT_FDCWD, file_name, RENAME_EXCHANGE);
    }
    return renameat(folder, name, AT_FDCWD, file_name);
}

enum link_outcome { link_done, link_failed, link_unsupported };

// Gives the unnamed file a fresh name in the folder. The link is made from
// the descriptor itself (AT_EMPTY_PATH), which Linux allows the process that
// opened the file since 6.10 and a privileged one anywhere, and which costs
// less than the way through /proc; where it is refused (ENOENT), the link
// goes through /proc, which works for any user.
link_outcome link_unnamed_file(int descriptor, int folder, char (&name)[sizeof temporary_pattern]) {
    bool from_descriptor = true;
    char self_path[64];
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(name, temporary_pattern, sizeof temporary_pattern);
        fill_unique_suffix(name, attempt);
        if (from_descriptor) {
            if (linkat(descriptor, "", folder, name, AT_EMPTY_PATH) == 0) {
                return link_done;
            }
            if (errno == EEXIST) {
                continue;
            }
            if (errno != ENOENT) {
                return link_failed;
            }
            from_descriptor = false;
            std::snprintf(self_path, sizeof self_path, "/proc/self/fd/%d", descriptor);
        }
        if (linkat(AT_FDCWD, self_path, folder, name, AT_SYMLINK_FOLLOW) == 0) {
            return link_done;
        }
        if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
            return link_unsupported;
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

// Where the file goes: its folder, open, and the mode it gets.
struct target {
    const char* file_name;
    int folder;
    mode_t mode;
};

constexpr mode_t unnamed_file_mode = 0600;

// The file is written without a name, named when complete and renamed over
// file_name: a kill during the writing leaves nothing, and only one between
// the link and the rename leaves the complete file under a temporary name.
write_attempt write_unnamed(const file_image& image, const target& to, int* kept) {
    int descriptor = openat(to.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, unnamed_file_mode);
    if (descriptor < 0) {
        // File systems and kernels without unnamed files say so in these ways.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return {route_unsupported, {}};
        }
        return {route_done, fail_with("create a temporary file for", to.file_name, errno)};
    }
    // No one can see the file before it has a name, so it is written in one
    // pass, the held-back bytes with the rest. The mode comes last, after
    // every write: a mode without write permission must not stop the writer.
    // It is always set, since the umask may have taken bits from the one the
    // file was made with.
    iovec whole = {const_cast<std::uint8_t*>(image.bytes.data()), image.bytes.size()};
    if (!write_vectors(descriptor, &whole, 1) || fchmod(descriptor, to.mode) != 0) {
        int error = errno;
        close(descriptor);
        return {route_done, fail_with("write", to.file_name, error)};
    }
    char name[sizeof temporary_pattern];
    sigset_t earlier;
    hold_signals(&earlier);
    link_outcome linked = link_unnamed_file(descriptor, to.folder, name);
    int error = errno;
    if (linked == link_done && put_in_place(to.folder, name, to.file_name) != 0) {
        error = errno;
        unlinkat(to.folder, name, 0);
        linked = link_failed;
    }
    release_signals(&earlier);
    if (linked != link_done) {
        close(descriptor);
        if (linked == link_unsupported) {
            return {route_unsupported, {}};
        }
        return {route_done, fail_with("replace", to.file_name, error)};
    }
    *kept = descriptor;
    return {route_done, ""};
}

// A fresh named file in the folder, or -1 with errno set.
int create_named(int folder, char (&name)[sizeof temporary_pattern]) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(name, temporary_pattern, sizeof temporary_pattern);
        fill_unique_suffix(name, attempt);
        int descriptor = openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// Where unnamed files are not to be had: a named temporary, with every
// catchable signal held from its creation to its rename or removal.
std::string write_named(const file_image& image, const target& to, int* kept) {
    char name[sizeof temporary_pattern];
    sigset_t earlier;
    hold_signals(&earlier);
    int descriptor = create_named(to.folder, name);
    if (descriptor < 0) {
        int error = errno;
        release_signals(&earlier);
        return fail_with("create a temporary file for", to.file_name, error);
    }
    const char* action = "write";
    bool done = write_passes(descriptor, image) && fchmod(descriptor, to.mode) == 0;
    if (done && put_in_place(to.folder, name, to.file_name) != 0) {
        action = "replace";
        done = false;
    }
    int error = errno;
    if (!done) {
        unlinkat(to.folder, name, 0);
        close(descriptor);
    }
    release_signals(&earlier);
    if (!done) {
        return fail_with(action, to.file_name, error);
    }
    *kept = descriptor;
    return "";
}

// The mode of the file that replaces file_name: the permission bits of an
// existing regular file (not its set-user or set-group bits, which belong to
// that file alone), else what a new file gets. An existing name that is no
// regular file is refused.
bool choose_mode(const char* file_name, mode_t* mode, std::string* failure) {
    struct stat existing {};
    if (stat(file_name, &existing) != 0) {
        *mode = new_file_mode();
        return true;
    }
    if (!S_ISREG(existing.st_mode)) {
        *failure = std::string("cannot replace ") + file_name + ": " +
                   (S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "it is not a regular file");
        return false;
    }
    *mode = existing.st_mode & 0777;
    return true;
}

// The folder of file_name, open, where the temporary is made: for a plain
// name the working folder itself (AT_FDCWD), which needs no opening. -1 with
// errno set when it cannot be opened. The copy of the folder's path lives in
// this call alone, so that a plain name's replacement never takes its room
// on the stack.
[[gnu::noinline]] int open_folder_of(const char* file_name) {
    if (std::strchr(file_name, '/') == nullptr) {
        return AT_FDCWD;
    }
    char directory[PATH_MAX];
    if (!copy_directory_of(file_name, directory, sizeof directory)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string replace_in_folder(const file_image& image, const char* file_name, int* kept) {
    target to = {file_name, -1, 0};
    std::string failure;
    if (!choose_mode(file_name, &to.mode, &failure)) {
        return failure;
    }
    to.folder = open_folder_of(file_name);
    if (to.folder == -1) {
        return fail_with("create a temporary file for", file_name, errno);
    }
    write_attempt attempt = write_unnamed(image, to, kept);
    if (attempt.route == route_unsupported) {
        attempt.failure = write_named(image, to, kept);
    }
    if (to.folder != AT_FDCWD) {
        close(to.folder);
    }
    return attempt.failure;
}

// The file size signal is ignored while writing, so that a write past the
// limit fails like any other instead of ending the process.
struct sigxfsz_ignored {
    struct sigaction earlier {};
    sigxfsz_ignored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &earlier);
    }
    ~sigxfsz_ignored() { sigaction(SIGXFSZ, &earlier, nullptr); }
    sigxfsz_ignored(const sigxfsz_ignored&) = delete;
    sigxfsz_ignored& operator=(const sigxfsz_ignored&) = delete;
};

} // namespace

std::string replace_file(const file_image& image, const char* file_name, int* kept) {
    int descriptor = -1;
    if (image.held_back_count > max_held_back ||
        image.held_back_at + image.held_back_count > image.bytes.size()) {
        return std::string(file_name) + " not written: the image is incomplete";
    }
    std::string failure;
    {
        sigxfsz_ignored ignored;
        failure = replace_in_folder(image, file_name, &descriptor);
    }
    if (kept != nullptr) {
        *kept = descriptor;
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    return failure;
}

bool write_file_image(int descriptor, const file_image& image) {
    sigxfsz_ignored ignored;
    iovec whole = {const_cast<std::uint8_t*>(image.bytes.data()), image.bytes.size()};
    return write_vectors(descriptor, &whole, 1);
}
