/* Codes of 9 to 12 bits, lowest bit first; 256 starts the table over, 257
 * ends the stream, and each code after the first adds the string before it
 * plus the first byte of its own. Every string is a run of bytes already
 * made, so an entry is kept as where that run starts and how long it is. */
#include "floor_lzw.h"

#include <string.h>

size_t floor_lzw(const unsigned char* in, size_t in_size, unsigned char* out, size_t out_size) {
    static size_t start[4096];
    static size_t length[4096];
    unsigned long long bits = 0;
    unsigned count = 0;
    size_t next_byte = 0;
    size_t made = 0;
    unsigned width = 9;
    unsigned next_code = 258;
    int previous = -1;

    for (;;) {
        while (count < width && next_byte < in_size) {
            bits |= (unsigned long long)in[next_byte++] << count;
            count += 8;
        }
        if (count < width) {
            return made;
        }
        unsigned code = (unsigned)(bits & ((1u << width) - 1));
        bits >>= width;
        count -= width;
        if (code == 256) {
            width = 9;
            next_code = 258;
            previous = -1;
            continue;
        }
        if (code == 257) {
            return made;
        }
        size_t at = made;
        size_t n;
        if (code < 256) {
            if (made == out_size) {
                return made;
            }
            out[made] = (unsigned char)code;
            n = 1;
        } else if (previous >= 0 && code < next_code) {
            n = length[code];
            if (n > out_size - made) {
                n = out_size - made;
            }
            memmove(out + made, out + start[code], n);
        } else if (previous >= 0 && code == next_code) {
            /* The string just being defined: the one before, then its own first byte. */
            size_t p = previous < 256 ? 1 : length[previous];
            size_t from = made - (previous < 256 ? 1 : length[previous]);
            n = p + 1 <= out_size - made ? p + 1 : out_size - made;
            for (size_t i = 0; i < n; ++i) {
                out[made + i] = out[from + i];
            }
        } else {
            return made;
        }
        made += n;
        if (previous >= 0 && next_code < 4096) {
            size_t previous_length = previous < 256 ? 1 : length[previous];
            start[next_code] = at - previous_length;
            length[next_code] = previous_length + 1;
            ++next_code;
            if (next_code == (1u << width) && width < 12) {
                ++width;
            }
        }
        if (made == out_size) {
            return made;
        }
        previous = (int)code;
    }
}
