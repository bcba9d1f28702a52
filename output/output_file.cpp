// The checks before an output writes, and the choice between writing in
// place and replacing whole. They look at the file behind the name (through
// any symbolic link), since that is the file a write would reach.
#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string refusal(const char* file_name, const std::string& reason) {
    return std::string("cannot write ") + file_name + ": " + reason;
}

bool same_file(const struct stat& status, const file_identity& identity) {
    return status.st_dev == identity.device && status.st_ino == identity.inode;
}

// The guarded file that status is, or null.
const guarded_file* find_guarded(const struct stat& status,
                                 const std::vector<guarded_file>& guarded) {
    for (const guarded_file& file : guarded) {
        if (same_file(status, file.identity)) {
            return &file;
        }
    }
    return nullptr;
}

const char* describe_file_type(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a directory";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket";
    }
    if (S_ISBLK(mode)) {
        return "it is a block device";
    }
    return "it is not a regular file";
}

// True when the regular file is empty or begins with the signature. A file
// that cannot be read cannot be shown to be of the kind.
bool holds_kind(const char* file_name, const struct stat& status, const output_kind& kind) {
    if (kind.signature.empty() || status.st_size == 0) {
        return true;
    }
    if (status.st_size < static_cast<off_t>(kind.signature.size())) {
        return false;
    }
    int descriptor = open(file_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    // Signatures are a few bytes; a longer one is never matched.
    char start[32];
    std::size_t wanted = kind.signature.size();
    ssize_t got = wanted <= sizeof start ? pread(descriptor, start, wanted, 0) : -1;
    close(descriptor);
    return got == static_cast<ssize_t>(wanted) &&
           std::memcmp(start, kind.signature.data(), wanted) == 0;
}

std::string write_in_place(int descriptor, const std::vector<std::uint8_t>& bytes,
                           const char* file_name) {
    if (!write_bytes_in_place(descriptor, bytes)) {
        return refusal(file_name, std::strerror(errno));
    }
    return "";
}

// A character device or FIFO, opened without creating or truncating, and
// checked again once open: the name may have been given to another file.
std::string write_device(const std::vector<std::uint8_t>& bytes, const char* file_name,
                         const struct stat& before) {
    int descriptor = open(file_name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return refusal(file_name, std::strerror(errno));
    }
    struct stat opened {};
    std::string failure;
    if (fstat(descriptor, &opened) != 0 || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino) {
        failure = refusal(file_name, "it changed while it was opened");
    } else {
        failure = write_in_place(descriptor, bytes, file_name);
    }
    close(descriptor);
    return failure;
}

std::string write_standard_output(const std::vector<std::uint8_t>& bytes,
                                  const std::vector<guarded_file>& guarded) {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) {
        return refusal("standard output", std::strerror(errno));
    }
    const guarded_file* clash = find_guarded(status, guarded);
    if (clash != nullptr) {
        return refusal("standard output", std::string("it is ") + clash->what);
    }
    return write_in_place(STDOUT_FILENO, bytes, "standard output");
}

} // namespace

void guard_file(int descriptor, const char* what, std::vector<guarded_file>& guarded) {
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        guarded.push_back({{status.st_dev, status.st_ino}, what});
    }
}

void guard_path(const char* path, const char* what, std::vector<guarded_file>& guarded) {
    struct stat status {};
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
        guarded.push_back({{status.st_dev, status.st_ino}, what});
    }
}

std::string write_output(const std::vector<std::uint8_t>& bytes, const char* file_name,
                         const output_kind& kind, const std::vector<guarded_file>& guarded,
                         int* kept) {
    if (kept != nullptr) {
        *kept = -1;
    }
    if (std::strcmp(file_name, standard_output_name) == 0) {
        return write_standard_output(bytes, guarded);
    }
    struct stat status {};
    if (stat(file_name, &status) != 0) {
        // Most often no such file yet; any other reason is the one the
        // replacement reports.
        return replace_file(bytes, file_name, kind.care, kept);
    }
    const guarded_file* clash = find_guarded(status, guarded);
    if (clash != nullptr) {
        return refusal(file_name, std::string("it is ") + clash->what);
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        return write_device(bytes, file_name, status);
    }
    if (!S_ISREG(status.st_mode)) {
        return refusal(file_name, describe_file_type(status.st_mode));
    }
    if (!holds_kind(file_name, status, kind)) {
        return refusal(file_name, std::string("it exists and is not ") + kind.description +
                                      "; remove it first to have it replaced");
    }
    return replace_file(bytes, file_name, kind.care, kept);
}
