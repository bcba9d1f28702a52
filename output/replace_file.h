// Replacing a file whole: the new bytes are written beside it and put in its
// place in one step (a swap of the two names, or a rename), so an earlier file
// stays as it was until the new one is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most bytes that can be held back for the second pass.
inline constexpr std::size_t max_held_back = 16;

// The bytes of a file, of which held_back_count from held_back_at are first
// written as 0 and put in by a second pass wherever a reader could see the
// file before it is complete (a named temporary): a file's header can so say
// "incomplete" to any reader until the last write. An unnamed file, which no
// one sees before it is complete, and a count of 0 take the bytes in one
// pass.
struct file_image {
    const std::vector<std::uint8_t>& bytes;
    std::size_t held_back_at = 0;
    std::size_t held_back_count = 0;
};

// Writes the image over file_name. An existing regular file's permission
// bits are kept; a new file gets the mode the umask leaves. An existing name
// that is no regular file (a device, a FIFO, a directory) is never replaced:
// write_output (output_file.h) writes devices and FIFOs in place instead.
// Returns the failure for the user ("cannot write NAME: reason", without a
// trailing newline), empty on success; on failure the temporary is gone and
// an earlier file_name is left as it was. With kept, the written file stays
// open there for reading (-1 on failure); without, it is closed.
std::string replace_file(const file_image& image, const char* file_name, int* kept = nullptr);

// Writes every byte of the image, in one pass, to a descriptor open for
// writing: a device, a FIFO or standard output, written in place where
// nothing can be renamed over them. False with errno set when a write fails.
bool write_file_image(int descriptor, const file_image& image);
