// Writer of the WGT font file "temp.wfn", from the SCI font the reader holds.
//
// The file, all words 16-bit little-endian, offsets from the start of the file:
//
//   offset        size
//   +-------------+-------+-----------------------------------------------+
//   | 0           | 15    | magic "WGT Font File  " (two spaces, no NUL)  |
//   | 15          | 2     | table_offset                                  |
//   | 17          | ...   | glyph_record of code 0, 1, ... 127,           |
//   |             |       | back to back in code order                    |
//   | table_offset| 256   | glyph_table: 128 words, entry c the offset of |
//   |             |       | the glyph_record of code c                    |
//   +-------------+-------+-----------------------------------------------+
//   The file ends with the table: its size is table_offset + 256.
//
//   glyph_record:
//   +---------+---------+-------------------------------------------------+
//   | width   | height  | rows: height x row_bytes bytes, top row first,  |
//   | 2 bytes | 2 bytes | only when width and height are both at least 1; |
//   |         |         | row_bytes = ceil(width / 8), bit 7 leftmost     |
//   +---------+---------+-------------------------------------------------+
//
// Readers find a record only through table_offset and glyph_table, so every
// offset must fit in 16 bits: a file longer than wgt_font_max_bytes is never
// written, and the converter stops building one as soon as it is known to be.
//
// The file is written without a name where the file system allows it (an
// O_TMPFILE file in the directory of temp.wfn), named only when complete and
// then renamed over temp.wfn; elsewhere a named temporary takes its place.
// While a temporary has a name, ending signals are held back, so only a kill
// that no process can catch can leave one behind.
#include "convert/wgt_font.h"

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

#include "convert/le16.h"
#include "convert/sci_font.h"

namespace {

// The file that the last convert_sci_font wrote, still open, until the sheet
// takes it; -1 when there is none.
int converted_font_descriptor = -1;

void append_le16(std::vector<std::uint8_t>& image, std::uint16_t value) {
    // Grown in place and then written: g++ 12 at -O3 takes an insert of a
    // two-byte array for an overflow and fails the build.
    std::size_t at = image.size();
    image.resize(at + 2);
    write_le16(image.data() + at, value);
}

// The low 16 bits of a position in the image, as the file's offsets hold it.
// Only an image that is too large to be written ever wraps.
std::uint16_t offset_of(std::size_t position) {
    return static_cast<std::uint16_t>(position & 0xFFFF);
}

std::size_t record_bytes(sci_glyph_size size) {
    std::size_t bytes = 4;
    if (size.width >= 1 && size.height >= 1) {
        bytes += static_cast<std::size_t>(row_bytes_for_width(size.width)) *
                 static_cast<std::size_t>(size.height);
    }
    return bytes;
}

// Appends the record of one glyph. The rows are read straight into the image,
// which is zero where the SCI file ends before the bitmap does; there is no
// fixed buffer, so a glyph of any size is converted whole.
void append_glyph_record(std::vector<std::uint8_t>& image, int code) {
    sci_glyph_size size = read_sci_glyph_size(code);
    append_le16(image, static_cast<std::uint16_t>(size.width));
    append_le16(image, static_cast<std::uint16_t>(size.height));
    if (size.width < 1 || size.height < 1) {
        return;
    }
    int row_bytes = row_bytes_for_width(size.width);
    std::size_t rows_at = image.size();
    image.resize(
        rows_at + static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(size.height), 0);
    read_sci_glyph_rows(image.data() + rows_at, row_bytes, size.height);
}

// Builds the image and returns its whole length. Once the records alone pass
// limit, the file cannot be written, so the remaining glyphs only add their
// sizes and no rows are read; the image then stops at that point.
std::size_t build_image(std::vector<std::uint8_t>& image, std::size_t limit) {
    image.assign(wgt_magic, wgt_magic + wgt_magic_length);
    append_le16(image, 0); // table_offset, known once the records are in
    std::uint16_t glyph_table[sci_glyph_count];
    std::size_t length = image.size();
    for (int code = 0; code < sci_glyph_count; ++code) {
        if (length + wgt_table_bytes > limit) {
            length += record_bytes(read_sci_glyph_size(code));
            continue;
        }
        glyph_table[code] = offset_of(image.size());
        append_glyph_record(image, code);
        length = image.size();
    }
    if (length + wgt_table_bytes > limit) {
        return length + wgt_table_bytes;
    }
    std::uint16_t table_offset = offset_of(image.size());
    for (std::uint16_t record_offset : glyph_table) {
        append_le16(image, record_offset);
    }
    write_le16(image.data() + wgt_table_offset_at, table_offset);
    return image.size();
}

std::string describe_error(const char* action, const char* file_name, int error) {
    return std::string("cannot ") + action + " " + file_name + ": " + std::strerror(error);
}

std::string describe_too_large(const char* file_name, std::size_t size) {
    return std::string(file_name) + " not written: the converted font takes " +
           std::to_string(size) + " bytes, more than the " + std::to_string(wgt_font_max_bytes) +
           " bytes a WGT font file can hold";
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

// The two passes: first the whole image with table_offset left as 0, so that
// the file is complete but for those two bytes, then the patch at offset 15.
// There is no fsync: the file is named only once complete, and it is a
// scratch copy that any run remakes.
bool write_passes(int descriptor, const std::vector<std::uint8_t>& image) {
    std::uint8_t placeholder[2] = {0, 0};
    std::uint8_t* bytes = const_cast<std::uint8_t*>(image.data());
    iovec parts[3] = {
        {bytes, wgt_table_offset_at},
        {placeholder, sizeof placeholder},
        {bytes + wgt_first_record_at, image.size() - wgt_first_record_at},
    };
    if (!write_vectors(descriptor, parts, 3)) {
        return false;
    }
    ssize_t patched =
        pwrite(descriptor, bytes + wgt_table_offset_at, 2, static_cast<off_t>(wgt_table_offset_at));
    if (patched != 2) {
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
    wgt_write_result result;
};

wgt_write_result fail_with(const char* action, const char* file_name, int error) {
    return {wgt_write_failed, describe_error(action, file_name, error)};
}

// The file is written without a name, named when complete and renamed over
// file_name: a kill during the writing leaves nothing, and only one between
// the link and the rename leaves the complete file under a temporary name.
write_attempt write_unnamed(const std::vector<std::uint8_t>& image, const char* file_name,
                            int* kept) {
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
    if (linked == link_done && std::rename(name, file_name) != 0) {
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
    return {route_done, {wgt_write_ok, ""}};
}

// Where unnamed files are not to be had: a named temporary, with every
// catchable signal held from its creation to its rename or removal.
wgt_write_result write_named(const std::vector<std::uint8_t>& image, const char* file_name,
                             int* kept) {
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
    if (done && std::rename(name, file_name) != 0) {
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
    return {wgt_write_ok, ""};
}

// Writes the image to file_name and leaves the written file open in kept.
wgt_write_result write_keeping(const std::vector<std::uint8_t>& image, const char* file_name,
                               int* kept) {
    *kept = -1;
    if (image.size() > wgt_font_max_bytes) {
        return {wgt_write_too_large, describe_too_large(file_name, image.size())};
    }
    if (image.size() < wgt_first_record_at) {
        return {wgt_write_failed, std::string(file_name) + " not written: the image is incomplete"};
    }
    // Past a file size limit a write must fail like any other, not end the
    // process by its signal.
    struct sigaction ignore {};
    struct sigaction earlier {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &earlier);
    write_attempt attempt = write_unnamed(image, file_name, kept);
    if (attempt.route == route_unsupported) {
        attempt.result = write_named(image, file_name, kept);
    }
    sigaction(SIGXFSZ, &earlier, nullptr);
    return attempt.result;
}

} // namespace

std::vector<std::uint8_t> build_wgt_image() {
    std::vector<std::uint8_t> image;
    build_image(image, SIZE_MAX);
    return image;
}

wgt_write_result write_wgt_file(const std::vector<std::uint8_t>& image, const char* file_name) {
    int kept = -1;
    wgt_write_result result = write_keeping(image, file_name, &kept);
    if (kept >= 0) {
        close(kept);
    }
    return result;
}

wgt_write_result convert_sci_font() {
    if (converted_font_descriptor >= 0) {
        close(converted_font_descriptor);
        converted_font_descriptor = -1;
    }
    std::vector<std::uint8_t> image;
    std::size_t length = build_image(image, wgt_font_max_bytes);
    if (length > wgt_font_max_bytes) {
        return {wgt_write_too_large, describe_too_large(wgt_font_file_name, length)};
    }
    return write_keeping(image, wgt_font_file_name, &converted_font_descriptor);
}

int take_converted_font_file() {
    int descriptor = converted_font_descriptor;
    converted_font_descriptor = -1;
    return descriptor;
}
