// Whole-block reads and writes, with the retry of a call cut by a signal.
#include "common/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Reads at the descriptor's position, or from offset where there is one.
ssize_t read_all_from(int descriptor, void* buffer, std::size_t size, const std::uint64_t* offset) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        ssize_t step = offset == nullptr ? read(descriptor, bytes + got, size - got)
                                         : pread(descriptor, bytes + got, size - got,
                                                 static_cast<off_t>(*offset + got));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step < 0) {
            return -1;
        }
        if (step == 0) {
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

ssize_t read_all(int descriptor, void* buffer, std::size_t size) {
    return read_all_from(descriptor, buffer, size, nullptr);
}

ssize_t read_all_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset) {
    return read_all_from(descriptor, buffer, size, &offset);
}

bool write_all(int descriptor, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t step = write(descriptor, bytes + done, size - done);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step < 0) {
            return false;
        }
        done += static_cast<std::size_t>(step);
    }
    return true;
}

int read_whole_file(int descriptor, std::size_t limit, std::vector<std::uint8_t>* bytes) {
    // In blocks, so that a pipe, whose length is known only at its end, is
    // held no further than one byte past the limit.
    constexpr std::size_t block = 65536;
    bytes->clear();
    // A regular file's whole size, and a byte more to see its end, in one
    // read: grown block by block, the buffer would be copied at every
    // doubling, the old and the new both held; and a block larger than the
    // file is room zeroed for nothing, page by page.
    std::size_t next = block;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        next = std::min(static_cast<std::size_t>(status.st_size), limit) + 1;
        bytes->reserve(next);
    }
    for (;;) {
        std::size_t have = bytes->size();
        std::size_t wanted = std::min(next, limit + 1 - have);
        next = block;
        bytes->resize(have + wanted);
        ssize_t got = read_all(descriptor, bytes->data() + have, wanted);
        if (got < 0) {
            int error = errno;
            bytes->clear();
            return error;
        }
        bytes->resize(have + static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < wanted || bytes->size() > limit) {
            return 0;
        }
    }
}
