/* The floor of the archive commands: the reading that `glymmer --list DIR`
 * and `glymmer --extract FILE DIR/font.N` cannot skip, done the plainest way
 * in a static C program, for the layout of the largest test game (SCI0:
 * 6-byte map entries, volume headers of four words).
 *
 *   list DIR               reads DIR/resource.map, then for each font its
 *                          volume header and enough of its bytes for the
 *                          character count and line height (unpacking LZW
 *                          fonts only that far), and prints one line a font,
 *                          sorted by number, as --list does
 *   extract DIR N FILE     finds font N, unpacks it whole and writes the
 *                          marker bytes and the font under a temporary name
 *                          beside FILE, then renames that over FILE
 *
 * No checks beyond what keeps this program itself from failing: the
 * program measured against it checks every offset, this one only reads. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "floor_lzw.h"

#define largest_map 65536
#define largest_font 65536
#define most_fonts 256

struct font {
    unsigned number;
    unsigned volume;
    unsigned long offset;
};

static unsigned char map[largest_map];
static unsigned char packed[largest_font];
static unsigned char unpacked[largest_font + 2];

static unsigned word(const unsigned char* at) {
    return at[0] | (unsigned)at[1] << 8;
}

static int by_number(const void* a, const void* b) {
    const struct font* x = a;
    const struct font* y = b;
    return (x->number > y->number) - (x->number < y->number);
}

static int read_map(const char* dir, struct font* fonts) {
    char path[4096];
    snprintf(path, sizeof path, "%s/resource.map", dir);
    int file = open(path, O_RDONLY);
    if (file < 0) {
        perror(path);
        exit(1);
    }
    ssize_t size = read(file, map, sizeof map);
    close(file);
    int count = 0;
    for (ssize_t at = 0; at + 6 <= size && count < most_fonts; at += 6) {
        unsigned id = word(map + at);
        unsigned long place = word(map + at + 2) | (unsigned long)word(map + at + 4) << 16;
        if (id == 0xFFFF) {
            if (place == 0xFFFFFFFFul) {
                break;
            }
            continue;
        }
        if (id >> 11 == 7) {
            fonts[count].number = id & 0x7FF;
            fonts[count].volume = (unsigned)(place >> 26);
            fonts[count].offset = place & 0x3FFFFFF;
            ++count;
        }
    }
    qsort(fonts, (size_t)count, sizeof *fonts, by_number);
    return count;
}

/* The header's four words, then up to want bytes of the font unpacked. */
static size_t read_font(const char* dir, const struct font* font, size_t want, unsigned* method,
                        unsigned* size) {
    char path[4096];
    snprintf(path, sizeof path, "%s/resource.%03u", dir, font->volume);
    int file = open(path, O_RDONLY);
    if (file < 0) {
        perror(path);
        exit(1);
    }
    unsigned char header[8];
    if (pread(file, header, 8, (off_t)font->offset) != 8) {
        perror(path);
        exit(1);
    }
    unsigned packed_size = word(header + 2) - 4;
    *size = word(header + 4);
    *method = word(header + 6);
    size_t wanted = want < *size ? want : *size;
    size_t made;
    if (*method == 0) {
        made = (size_t)pread(file, unpacked + 2, wanted, (off_t)font->offset + 8);
    } else if (*method == 1) {
        /* Enough packed bytes for so many unpacked ones. */
        size_t reading = wanted < *size ? wanted * 2 + 8 : packed_size;
        if (reading > packed_size) {
            reading = packed_size;
        }
        ssize_t got = pread(file, packed, reading, (off_t)font->offset + 8);
        made = floor_lzw(packed, got > 0 ? (size_t)got : 0, unpacked + 2, wanted);
    } else {
        made = 0; /* no font of the measured game is packed another way */
    }
    close(file);
    return made;
}

static int list(const char* dir) {
    struct font fonts[most_fonts];
    int count = read_map(dir, fonts);
    printf("font chars height bytes source\n");
    for (int i = 0; i < count; ++i) {
        unsigned method, size;
        if (read_font(dir, &fonts[i], 6, &method, &size) < 6) {
            continue;
        }
        printf("font.%03u %u %u %u resource.%03u %s\n", fonts[i].number, word(unpacked + 2 + 2),
               word(unpacked + 2 + 4), size + 2, fonts[i].volume, method == 0 ? "stored" : "LZW");
    }
    return 0;
}

static int extract(const char* dir, unsigned number, const char* out) {
    struct font fonts[most_fonts];
    int count = read_map(dir, fonts);
    for (int i = 0; i < count; ++i) {
        if (fonts[i].number != number) {
            continue;
        }
        /* The banner, as the program prints it before extracting. */
        printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");
        fflush(stdout);
        unsigned method, size;
        size_t made = read_font(dir, &fonts[i], largest_font, &method, &size);
        unpacked[0] = 0x87;
        unpacked[1] = 0x00;
        char temporary[4096];
        snprintf(temporary, sizeof temporary, "%s.XXXXXX", out);
        int file = mkstemp(temporary);
        if (file < 0 || write(file, unpacked, made + 2) != (ssize_t)(made + 2) ||
            close(file) != 0 || rename(temporary, out) != 0) {
            perror(out);
            return 1;
        }
        return 0;
    }
    fprintf(stderr, "no font.%03u in %s\n", number, dir);
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "list") == 0) {
        return list(argv[2]);
    }
    if (argc == 5 && strcmp(argv[1], "extract") == 0) {
        return extract(argv[2], (unsigned)strtoul(argv[3], NULL, 10), argv[4]);
    }
    fprintf(stderr, "usage: glymmer_archive_floor list DIR | extract DIR N FILE\n");
    return 2;
}
