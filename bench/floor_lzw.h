/* The floor's LZW decoder, in plain C: the least an unpacking of the LZW
 * method must do. Used by the archive floor and, for the throughput ratio,
 * by the micro-benchmarks. */
#ifndef GLYMMER_FLOOR_LZW_H
#define GLYMMER_FLOOR_LZW_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unpacks in into out until the end code, out_size bytes or the end of the
 * input; returns the bytes made. */
size_t floor_lzw(const unsigned char* in, size_t in_size, unsigned char* out, size_t out_size);

#ifdef __cplusplus
}
#endif

#endif
