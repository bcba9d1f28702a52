// The checks that every output makes before it writes: the converted font,
// the PNG picture, and any further file the program makes. An output never
// damages the input, another output of the same run, a device, or a file of
// another kind; where it may write, it replaces a regular file whole
// (replace_file.h) and writes a character device or a FIFO in place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/replace_file.h"

// A file by device and inode: the same file under any name or link.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
};

// A file of this run that no output may write: the input font, or an output
// already written. What it is, for the message ("the input font").
struct guarded_file {
    file_identity identity;
    const char* what;
};

// Adds the open file to guarded, as what, when it is a regular file: the
// input, or an output written, which no later output of the run may then
// write over. A device or a pipe is no file that an output could damage.
void guard_file(int descriptor, const char* what, std::vector<guarded_file>& guarded);
// The same for a file by its path, where there is one: for the files an
// action reads by name, and for the converted font an earlier run left.
void guard_path(const char* path, const char* what, std::vector<guarded_file>& guarded);

// What an output writes. An existing regular file is replaced only when it
// begins with the signature (or is empty), so that arguments given in the
// wrong order cannot turn a font into a picture. An empty signature lets any
// regular file be replaced. The user's own work is synced before it takes
// the name; what a run makes again is not.
struct output_kind {
    const char* description; // "a PNG picture", for the message
    std::string_view signature;
    replace_care care;
};

// The converted font, which any run makes again.
inline constexpr output_kind converted_font_output = {"a file", {}, replace_remade};
inline constexpr output_kind png_output = {
    "a PNG picture", {"\x89PNG\r\n\x1a\n", 8}, replace_remade};
inline constexpr output_kind bdf_output = {"a BDF font", "STARTFONT", replace_synced};
// An SCI font file as an extraction tool saves it: the marker 0x87 first.
inline constexpr output_kind sci_font_output = {"an SCI font", "\x87", replace_synced};

// The name that stands for standard output.
inline constexpr char standard_output_name[] = "-";

// Writes the bytes to file_name once the checks pass, else writes nothing.
// Refused, each with a message that names the file: one of the guarded files
// (by identity, whatever the name), a directory, a socket, a block device, or
// a regular file that is not of the output's kind. A character device, a
// FIFO, and "-" (standard output) are written in place; anything else is
// replaced whole. Returns the failure for the user, without a trailing
// newline, empty on success. With kept, a replaced file stays open there for
// reading; it is -1 for a file written in place and on failure.
std::string write_output(const std::vector<std::uint8_t>& bytes, const char* file_name,
                         const output_kind& kind, const std::vector<guarded_file>& guarded,
                         int* kept = nullptr);
