// Replaces a file in one rename, so that a reader sees the earlier file or
// the whole new one and nothing in between; the converted font and every
// picture or font file the program writes go this way, and only this way.
//
// The temporary lies in the target's folder, since a rename cannot cross
// file systems. Its name is short and is given relative to the open folder,
// so it fits wherever the target's own name fits. While it has a name every
// catchable signal is held back, so only a kill that no process can catch
// can leave one behind.
#include "output/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/file_io.h"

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
constexpr std::size_t suffix_length = 6;

// Fills the Xs that end the name with letters and digits that differ from
// one call to the next, also between runs side by side.
void fill_unique_suffix(char* name, unsigned attempt) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint8_t noise[suffix_length];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        std::uint32_t mix = static_cast<std::uint32_t>(getpid()) * 2654435761u + attempt;
        for (std::uint8_t& byte : noise) {
            mix = mix * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(mix >> 16);
        }
    }
    char* suffix = name + std::strlen(name) - suffix_length;
    for (std::size_t i = 0; i < suffix_length; ++i) {
        suffix[i] = letters[noise[i] % (sizeof letters - 1)];
    }
}

// A fresh temporary in the folder, or -1 with errno set.
int create_temporary(int folder, char (&name)[sizeof temporary_pattern]) {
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

// Where the file goes: its folder, open, the mode it gets, and whether it
// is synced before it takes the name.
struct target {
    const char* file_name;
    int folder;
    mode_t mode;
    replace_care care;
};

// The bytes, the mode and, for the user's work, the sync, in that order: the
// mode comes after every write, since a mode without write permission must
// not stop the writer. It is always set, as the umask may have taken bits
// from the one the file was made with.
bool fill_temporary(int descriptor, const std::vector<std::uint8_t>& bytes, const target& to) {
    return write_all(descriptor, bytes.data(), bytes.size()) && fchmod(descriptor, to.mode) == 0 &&
           (to.care != replace_synced || fsync(descriptor) == 0);
}

std::string write_and_rename(const std::vector<std::uint8_t>& bytes, const target& to, int* kept) {
    char name[sizeof temporary_pattern];
    sigset_t earlier;
    hold_signals(&earlier);
    int descriptor = create_temporary(to.folder, name);
    if (descriptor < 0) {
        int error = errno;
        release_signals(&earlier);
        return describe_error("create a temporary file for", to.file_name, error);
    }
    const char* action = "write";
    bool done = fill_temporary(descriptor, bytes, to);
    if (done && renameat(to.folder, name, AT_FDCWD, to.file_name) != 0) {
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
        return describe_error(action, to.file_name, error);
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
// errno set when it cannot be opened.
int open_folder_of(const char* file_name) {
    const char* slash = std::strrchr(file_name, '/');
    if (slash == nullptr) {
        return AT_FDCWD;
    }
    std::string folder(file_name,
                       slash == file_name ? 1 : static_cast<std::size_t>(slash - file_name));
    return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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

std::string replace_file(const std::vector<std::uint8_t>& bytes, const char* file_name,
                         replace_care care, int* kept) {
    target to = {file_name, -1, 0, care};
    std::string failure;
    int descriptor = -1;
    if (choose_mode(file_name, &to.mode, &failure)) {
        to.folder = open_folder_of(file_name);
        if (to.folder == -1) {
            failure = describe_error("create a temporary file for", file_name, errno);
        } else {
            sigxfsz_ignored ignored;
            failure = write_and_rename(bytes, to, &descriptor);
        }
        if (to.folder >= 0) {
            close(to.folder);
        }
    }
    if (kept != nullptr) {
        *kept = descriptor;
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    return failure;
}

bool write_bytes_in_place(int descriptor, const std::vector<std::uint8_t>& bytes) {
    sigxfsz_ignored ignored;
    return write_all(descriptor, bytes.data(), bytes.size());
}
