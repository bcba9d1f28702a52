/* The floor of a headless run: only the work that a correct run cannot skip,
 * done the plainest way, in a static C program. It prints the banner, reads
 * the font, writes as many bytes as the converted font takes under a
 * temporary name beside temp.wfn, renames that over temp.wfn, as glymmer
 * does, reads temp.wfn back, and reads one byte of standard input as the
 * key.
 *
 * Usage: glymmer_floor FONT CONVERTED_BYTES
 *
 * bench/run gives it the size of the temp.wfn that glymmer wrote for the same
 * font, so that both write the same amount. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Larger than any WGT font file (65,532 bytes) and any SCI font. */
#define largest_file 70000

static unsigned char font[largest_file];
static unsigned char converted[largest_file];

static int fail(const char* what) {
    perror(what);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: glymmer_floor FONT CONVERTED_BYTES\n");
        return 2;
    }
    long size = strtol(argv[2], NULL, 10);
    if (size < 0 || size > largest_file) {
        fprintf(stderr, "glymmer_floor: converted size out of range\n");
        return 2;
    }
    printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");
    fflush(stdout);

    int input = open(argv[1], O_RDONLY);
    if (input < 0) {
        return fail(argv[1]);
    }
    ssize_t font_bytes = read(input, font, sizeof font);
    close(input);
    if (font_bytes <= 0) {
        return fail(argv[1]);
    }
    /* Something of the font goes into the output, as a conversion's would. */
    for (long i = 0; i < size; ++i) {
        converted[i] = font[i % font_bytes];
    }

    char temporary[] = "temp.wfn.XXXXXX";
    int output = mkstemp(temporary);
    if (output < 0) {
        return fail("mkstemp");
    }
    if (write(output, converted, (size_t)size) != size || close(output) != 0) {
        unlink(temporary);
        return fail(temporary);
    }
    if (rename(temporary, "temp.wfn") != 0) {
        unlink(temporary);
        return fail("rename");
    }

    int back = open("temp.wfn", O_RDONLY);
    if (back < 0 || read(back, converted, sizeof converted) != size) {
        return fail("temp.wfn");
    }
    close(back);

    char key;
    if (read(STDIN_FILENO, &key, 1) < 0) {
        return fail("stdin");
    }
    return 0;
}
