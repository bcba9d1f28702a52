/* The floor of the archive commands: the reading that `glymmer --list DIR`
 * and `glymmer --extract FILE DIR/font.N` cannot skip, done the plainest way
 * in a static C program, for every map layout and for patch files.
 *
 *   list DIR               reads DIR's names once (the map, the volumes,
 *                          the patch files font.NNN and N.fon, N.fon taken
 *                          first), then the map (SCI0, SCI01, SCI1.0 or
 *                          SCI1.1, told from its bytes; of an entry given
 *                          twice the first in SCI0 maps, the last in SCI1
 *                          ones), then for each font its patch file's first
 *                          bytes, or its volume header and enough of its
 *                          bytes for the character count and line height
 *                          (unpacking LZW fonts only that far), and prints
 *                          one line a font, sorted by number, as --list does
 *   extract DIR N FILE     finds font N, reads it whole and writes the
 *                          marker bytes and the font under a temporary name
 *                          beside FILE, syncs it and renames it over FILE,
 *                          as the program puts the user's files in place
 *
 * No checks beyond what keeps this program itself from failing: the
 * program measured against it checks every offset, this one only reads. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_lzw.h"

#define largest_map (1 << 20)
#define largest_font 65536
#define numbers 65536
#define volumes 64
#define name_size 256

enum layout { sci0, sci01, sci10, sci11 };

/* A font of the game: its map entry, its patch file, or both. */
struct place {
    unsigned number;
    int volume; /* the volume + 1; 0: no entry */
    unsigned long offset;
    char* patch; /* null where none */
};

static unsigned char map[largest_map];
static unsigned char packed[largest_font];
static unsigned char unpacked[largest_font + 2];
static struct place fonts[numbers];
static unsigned font_count;
static unsigned font_slot[numbers]; /* by number: the font's index + 1, 0 where none */
static char map_name[name_size];
static char volume_name[volumes][name_size];
static int volume_file[volumes];

static unsigned word(const unsigned char* at) {
    return at[0] | (unsigned)at[1] << 8;
}

static int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

static int same_lower(const char* name, const char* lower_name) {
    for (; *name && *lower_name; ++name, ++lower_name) {
        if (lower(*name) != *lower_name) {
            return 0;
        }
    }
    return *name == *lower_name;
}

/* The number of digits from..to, or -1. */
static long digits(const char* from, const char* to) {
    long value = 0;
    if (from == to) {
        return -1;
    }
    for (; from < to; ++from) {
        if (*from < '0' || *from > '9' || (value = value * 10 + (*from - '0')) > 65535) {
            return -1;
        }
    }
    return value;
}

/* The name's font patch number (N.fon: 1000000 + N), or -1. */
static long patch_number(const char* name) {
    size_t length = strlen(name);
    if (length == 8 && strncasecmp(name, "font.", 5) == 0) {
        return digits(name + 5, name + 8);
    }
    if (length > 4 && name[length - 4] == '.' && lower(name[length - 3]) == 'f' &&
        lower(name[length - 2]) == 'o' && lower(name[length - 1]) == 'n') {
        long number = digits(name, name + length - 4);
        return number < 0 ? -1 : 1000000 + number;
    }
    return -1;
}

static struct place* font_of(unsigned number) {
    if (font_slot[number] == 0) {
        fonts[font_count].number = number;
        font_slot[number] = ++font_count;
    }
    return &fonts[font_slot[number] - 1];
}

static int by_number(const void* a, const void* b) {
    const struct place* x = a;
    const struct place* y = b;
    return (x->number > y->number) - (x->number < y->number);
}

static void keep_first(char* kept, const char* name) {
    if (kept[0] == '\0' || strcmp(name, kept) < 0) {
        snprintf(kept, name_size, "%s", name);
    }
}

static void read_names(const char* dir) {
    DIR* folder = opendir(dir);
    if (folder == NULL) {
        perror(dir);
        exit(1);
    }
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        const char* name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        if (strlen(name) == 12 && strncasecmp(name, "resource.", 9) == 0) {
            if (same_lower(name + 9, "map")) {
                keep_first(map_name, name);
            } else {
                long volume = digits(name + 9, name + 12);
                if (volume >= 0 && volume < volumes) {
                    keep_first(volume_name[volume], name);
                }
            }
            continue;
        }
        long number = patch_number(name);
        if (number < 0) {
            continue;
        }
        int fon = number >= 1000000;
        char** kept = &font_of((unsigned)(number % 1000000))->patch;
        int kept_fon = *kept != NULL && patch_number(*kept) >= 1000000;
        if (*kept == NULL || fon > kept_fon || (fon == kept_fon && strcmp(name, *kept) < 0)) {
            free(*kept);
            *kept = strdup(name);
        }
    }
    closedir(folder);
}

static void note_font(enum layout layout, unsigned number, unsigned volume, unsigned long offset) {
    struct place* at = font_of(number);
    if (at->volume > 0 && (layout == sci0 || layout == sci01)) {
        return; /* the first entry stays */
    }
    at->volume = (int)volume + 1;
    at->offset = offset;
}

static int has_type_table(size_t size) {
    int last = 0x7F;
    for (size_t at = 0; at + 3 <= size; at += 3) {
        if (map[at] == 0xFF) {
            size_t first = word(map + 1);
            return at > 0 && first >= at + 3 && first <= word(map + at + 1);
        }
        if (map[at] <= last) {
            return 0;
        }
        last = map[at];
    }
    return 0;
}

/* True when every type's run is whole entries of this size, sorted. */
static int entries_fit(size_t size, size_t entry) {
    for (size_t at = 0; at + 3 <= size && map[at] != 0xFF; at += 3) {
        size_t begin = word(map + at + 1);
        size_t end = word(map + at + 4);
        if ((end - begin) % entry != 0) {
            return 0;
        }
        for (size_t e = begin + entry; e < end; e += entry) {
            if (word(map + e) < word(map + e - entry)) {
                return 0;
            }
        }
    }
    return 1;
}

static enum layout read_sci1_map(size_t size) {
    enum layout layout = entries_fit(size, 6) ? sci10 : entries_fit(size, 5) ? sci11 : sci10;
    size_t entry = layout == sci11 ? 5 : 6;
    for (size_t at = 0; at + 3 <= size && map[at] != 0xFF; at += 3) {
        if (map[at] != 0x87) {
            continue;
        }
        size_t end = word(map + at + 4);
        for (size_t e = word(map + at + 1); e + entry <= end && e + entry <= size; e += entry) {
            if (layout == sci11) {
                note_font(layout, word(map + e), 0,
                          2ul * (word(map + e + 2) | (unsigned long)map[e + 4] << 16));
            } else {
                unsigned long place = word(map + e + 2) | (unsigned long)word(map + e + 4) << 16;
                note_font(layout, word(map + e), (unsigned)(place >> 28), place & 0x0FFFFFFF);
            }
        }
    }
    return layout;
}

static enum layout read_sci0_map(size_t size) {
    /* 4-bit volumes when every 6-bit one is a multiple of 4, not all 0. */
    int split = 0;
    int any = 0;
    for (size_t at = 0; at + 6 <= size; at += 6) {
        unsigned id = word(map + at);
        unsigned long place = word(map + at + 2) | (unsigned long)word(map + at + 4) << 16;
        if (id == 0xFFFF && place == 0xFFFFFFFFul) {
            break;
        }
        if (id != 0xFFFF) {
            any |= (place >> 26) != 0;
            split |= (place >> 26) % 4 != 0;
        }
    }
    enum layout layout = any && !split ? sci01 : sci0;
    unsigned bits = layout == sci01 ? 28 : 26;
    for (size_t at = 0; at + 6 <= size; at += 6) {
        unsigned id = word(map + at);
        unsigned long place = word(map + at + 2) | (unsigned long)word(map + at + 4) << 16;
        if (id == 0xFFFF) {
            if (place == 0xFFFFFFFFul) {
                break;
            }
            continue;
        }
        if (id >> 11 == 7) {
            note_font(layout, id & 0x7FF, (unsigned)(place >> bits), place & ((1ul << bits) - 1));
        }
    }
    return layout;
}

static enum layout read_map(const char* dir) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, map_name);
    int file = open(path, O_RDONLY);
    if (file < 0) {
        perror(path);
        exit(1);
    }
    ssize_t got = read(file, map, sizeof map);
    close(file);
    size_t size = got > 0 ? (size_t)got : 0;
    return has_type_table(size) ? read_sci1_map(size) : read_sci0_map(size);
}

static void setup(const char* dir, enum layout* layout) {
    for (int i = 0; i < volumes; ++i) {
        volume_file[i] = -1;
    }
    read_names(dir);
    *layout = map_name[0] != '\0' ? read_map(dir) : sci0;
    qsort(fonts, font_count, sizeof *fonts, by_number);
}

/* The header, then up to want bytes of the font unpacked at unpacked + 2. */
static size_t read_font(const char* dir, enum layout layout, const struct place* font, size_t want,
                        unsigned* method, unsigned* size) {
    int volume = font->volume - 1;
    if (volume_file[volume] < 0) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", dir, volume_name[volume]);
        volume_file[volume] = open(path, O_RDONLY);
        if (volume_file[volume] < 0) {
            perror(path);
            exit(1);
        }
    }
    int file = volume_file[volume];
    unsigned char header[9];
    size_t header_size = layout == sci0 || layout == sci01 ? 8 : 9;
    if (pread(file, header, header_size, (off_t)font->offset) != (ssize_t)header_size) {
        exit(1);
    }
    const unsigned char* sizes = header + header_size - 6;
    unsigned packed_size = word(sizes) - (layout == sci11 ? 0 : 4);
    *size = word(sizes + 2);
    *method = word(sizes + 4);
    size_t wanted = want < *size ? want : *size;
    off_t stream = (off_t)(font->offset + header_size);
    if (*method == 0) {
        return (size_t)pread(file, unpacked + 2, wanted, stream);
    }
    /* Enough packed bytes for so many unpacked ones. */
    size_t reading = wanted < *size ? wanted * 2 + 8 : packed_size;
    if (reading > packed_size) {
        reading = packed_size;
    }
    ssize_t got = pread(file, packed, reading, stream);
    return floor_lzw(packed, got > 0 ? (size_t)got : 0, unpacked + 2, wanted);
}

/* A patch file's size and first bytes, at unpacked. */
static size_t read_patch(const char* dir, const char* name, size_t want, off_t* size) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    int file = open(path, O_RDONLY);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0) {
        perror(path);
        exit(1);
    }
    *size = status.st_size;
    ssize_t got = pread(file, unpacked, want, 0);
    close(file);
    return got > 0 ? (size_t)got : 0;
}

static int list(const char* dir) {
    enum layout layout;
    setup(dir, &layout);
    printf("font chars height bytes source\n");
    for (unsigned i = 0; i < font_count; ++i) {
        const struct place* font = &fonts[i];
        unsigned number = font->number;
        const char* patch = font->patch;
        char name[16];
        snprintf(name, sizeof name, "font.%03u", number);
        if (patch != NULL) {
            off_t size;
            if (read_patch(dir, patch, 8, &size) < 8) {
                continue;
            }
            printf("%s %u %u %lld patch %s", name, word(unpacked + 4), word(unpacked + 6),
                   (long long)size, patch);
            if (font->volume > 0) {
                printf(" hides %s", volume_name[layout == sci11 ? 0 : font->volume - 1]);
            }
            putchar('\n');
            continue;
        }
        unsigned method, size;
        if (read_font(dir, layout, font, 6, &method, &size) < 6) {
            continue;
        }
        const char* how = method == 0 ? "stored" : "LZW";
        printf("%s %u %u %u %s %s\n", name, word(unpacked + 2 + 2), word(unpacked + 2 + 4),
               size + 2, volume_name[font->volume - 1], how);
    }
    return 0;
}

/* As the program puts a file that is the user's work in place: written
 * whole under a temporary name in FILE's folder, given its mode, synced, and
 * renamed over FILE. */
static int put_in_place(const char* out, size_t size) {
    char temporary[4200];
    snprintf(temporary, sizeof temporary, "%s", out);
    char* slash = strrchr(temporary, '/');
    size_t folder_length = slash == NULL ? 0 : (size_t)(slash - temporary) + 1;
    snprintf(temporary + folder_length, sizeof temporary - folder_length, ".floor.%d",
             (int)getpid());
    struct stat status;
    mode_t mode = stat(out, &status) == 0 ? status.st_mode & 07777 : 0644;
    int file = open(temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0 || write(file, unpacked, size) != (ssize_t)size || fchmod(file, mode) != 0 ||
        fsync(file) != 0 || rename(temporary, out) != 0 || close(file) != 0) {
        perror(out);
        if (file >= 0) {
            unlink(temporary);
        }
        return 1;
    }
    return 0;
}

static int extract(const char* dir, unsigned number, const char* out) {
    enum layout layout;
    setup(dir, &layout);
    const struct place* font = NULL;
    for (unsigned i = 0; i < font_count; ++i) {
        font = fonts[i].number == number ? &fonts[i] : font;
    }
    if (font == NULL) {
        fprintf(stderr, "no font.%03u in %s\n", number, dir);
        return 1;
    }
    /* The banner, as the program prints it before extracting. */
    printf("GLYMMER: Display a SCI font, by the GLYMMER authors\n");
    fflush(stdout);
    size_t made;
    if (font->patch != NULL) {
        off_t size;
        made = read_patch(dir, font->patch, largest_font, &size);
    } else {
        unsigned method, size;
        made = read_font(dir, layout, font, largest_font, &method, &size) + 2;
        unpacked[0] = 0x87;
        unpacked[1] = 0x00;
    }
    return put_in_place(out, made);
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
