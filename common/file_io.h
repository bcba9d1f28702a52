// Reading and writing whole blocks through a descriptor. A read or write may
// move fewer bytes than asked, or be cut by a signal (EINTR) before it moves
// any; these go on until the block is done, so no caller loops on its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads size bytes into buffer, fewer only where the file ends first.
// Returns the count read, or -1 with errno set on a read error.
ssize_t read_all(int descriptor, void* buffer, std::size_t size);

// The same from the file's position offset, leaving the descriptor's own
// position where it was.
ssize_t read_all_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset);

// Writes all size bytes; false with errno set when the file refuses one. A
// short write is followed by another, which then names the reason (a full
// disk, a file size limit).
bool write_all(int descriptor, const void* bytes, std::size_t size);

// Reads the descriptor from its position to its end into bytes: a regular
// file, a pipe or a device alike, but no further than one byte past limit:
// a longer file shows as one of limit + 1 bytes, for the caller to refuse.
// Returns 0, or the errno of a failed read, bytes empty then.
int read_whole_file(int descriptor, std::size_t limit, std::vector<std::uint8_t>* bytes);
