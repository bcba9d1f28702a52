// Replacing a file whole: the new bytes are written to a temporary beside it,
// which is then renamed over the name, so an earlier file stays as it was
// until the new one is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether the bytes must be on the disk before they take the name: a file
// that is the user's own work (a font made from a BDF, an extracted font, a
// BDF to edit) must survive a machine crash whole or not at all, while what
// any run makes again (the converted font, a picture) need not cost a sync.
enum replace_care {
    replace_remade, // no sync
    replace_synced, // fsync before the rename
};

// Writes the bytes over file_name. An existing regular file's permission
// bits are kept; a new file gets the mode the umask leaves. An existing name
// that is no regular file (a device, a FIFO, a directory) is never replaced:
// write_output (output_file.h) writes devices and FIFOs in place instead.
// Returns the failure for the user ("cannot write NAME: reason", without a
// trailing newline), empty on success; on failure the temporary is gone and
// an earlier file_name is left as it was. With kept, the written file stays
// open there for reading (-1 on failure); without, it is closed.
std::string replace_file(const std::vector<std::uint8_t>& bytes, const char* file_name,
                         replace_care care, int* kept = nullptr);

// Writes every byte to a descriptor open for writing: a device, a FIFO or
// standard output, written in place where nothing can be renamed over them.
// False with errno set when a write fails.
bool write_bytes_in_place(int descriptor, const std::vector<std::uint8_t>& bytes);
