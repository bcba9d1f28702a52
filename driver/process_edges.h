// What the process makes sure of before it does anything else, and how it
// ends: the three standard descriptors, the file size signal, and write
// errors on standard output.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the run opens or creates can take one of their numbers and
// receive what is meant for standard output or standard error. False when
// one stays closed.
bool make_standard_descriptors_valid();

// A write past the file size limit fails with EFBIG instead of ending the
// process by SIGXFSZ: no message, however long, can end the run unreported.
void ignore_file_size_signal();

// Flushes standard output; true when everything written to it arrived. On a
// write error, says so on standard error, as GNU tools do.
bool flush_standard_output();
