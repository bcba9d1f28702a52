// The deflate of the PNG pictures: the bytes of a picture's rows as a zlib
// stream, and the CRC-32 of the PNG chunks.
//
// The rows of the pictures this program makes repeat: a row of the sheet is
// often the row above it, and runs of one byte are long. The matching looks
// there, and for a large picture also at earlier places where the same three
// bytes began, and takes the longest match; the symbols go out as one block
// with Huffman codes made from their counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// How hard the matching looks. quick tries one row up and one byte back
// only: for a picture made once and written to a file, where setting up and
// looking cost more than the bytes saved. thorough also follows the earlier
// places of the same three bytes and waits a byte for a longer match: for a
// large picture whose bytes go to a terminal.
enum class deflate_effort { quick, thorough };

// The bytes as a zlib stream: its two-byte header, one final deflate block
// with Huffman codes of its own, and the Adler-32 of the bytes. row_bytes is
// the length of a picture row, whose repeat one row up is tried at every
// position; 0 for bytes that have no rows. A buffer that cannot be had throws
// std::bad_alloc.
std::vector<std::uint8_t> deflate_zlib_stream(const std::uint8_t* bytes, std::size_t size,
                                              std::size_t row_bytes, deflate_effort effort);

// Huffman code lengths of at most `limit` bits for the counts of up to 286
// symbols, into lengths (as many as counts): 0 for a symbol of no count, and
// a complete code for the rest, so that every string of `limit` bits begins
// with one of the codes. Where fewer than two symbols have a count, the
// first ones without are counted once, so that a lone symbol still gets a
// code of one bit beside another. The tree is made from the counts, and made
// again from the counts halved while it is deeper than the limit; `limit`
// bits must number all the symbols (9 for 286, 5 for the 19 of the code
// length alphabet), as deflate's limits of 15 and 7 do.
void limited_code_lengths(std::span<const std::uint32_t> counts, int limit,
                          std::span<std::uint8_t> lengths);

// The CRC-32 that PNG chunks end with (the reflected polynomial 0xEDB88320),
// continued from crc: 0 for a new one.
std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);
