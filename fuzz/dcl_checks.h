// The check behind the DCL fuzz target, shared by its libFuzzer entry and the
// replay of kept inputs in the test program. Returns an empty string when
// every check held, else a description of the first that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Arbitrary bytes two ways. As data: its first byte picks the literal mode
// (bit 0) and the window (4 + (byte >> 1) % 3 bits), the rest is packed by the
// test encoder and must come back whole, end where its stream ends, refuse a
// buffer one byte short and report a cut at the cut that the second byte
// picks. As a stream: decoded into buffers of several sizes, it must stay
// inside each, report what it made consistently across them, and read
// nothing after its end code.
std::string check_dcl_input(const std::uint8_t* data, std::size_t size);
