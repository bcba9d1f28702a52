/* Games of a measured size for the archive benchmarks (bench/archive_scale):
 *
 *   entries LAYOUT COUNT DIR   a map of COUNT entries (LAYOUT sci0 or sci11),
 *                              64 stored fonts among them, one entry in ten
 *                              a repeat of the one before, as multi-disk and
 *                              revised games list them
 *   patches FONTS OTHERS DIR   a map of FONTS stored fonts and as many other
 *                              entries, every other font hidden by a patch
 *                              file (font.NNN, or N.fon from 1000 on), among
 *                              OTHERS patch files of other resources (N.v56)
 *
 * DIR must exist. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define most_fonts 2048
#define font_bytes (6 + 128 * 2 + 128 * 3)

static unsigned char font[font_bytes];
static unsigned map_fonts = 64;

static void put_word(unsigned char* at, unsigned value) {
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

/* A font of 128 glyphs of one pixel each, its line height given. */
static void make_font(unsigned height) {
    memset(font, 0, sizeof font);
    put_word(font + 2, 128);
    put_word(font + 4, height);
    for (unsigned i = 0; i < 128; ++i) {
        unsigned at = 6 + 256 + 3 * i;
        put_word(font + 6 + 2 * i, at);
        font[at] = 1;
        font[at + 1] = 1;
        font[at + 2] = 0x80;
    }
}

static FILE* create(const char* dir, const char* name) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* file = fopen(path, "wb");
    if (file == NULL) {
        perror(path);
        exit(1);
    }
    return file;
}

/* The volume: the 64 fonts, stored, each behind its header. */
static void write_volume(const char* dir, int sci11, unsigned long* offsets) {
    FILE* volume = create(dir, sci11 ? "resource.000" : "resource.001");
    unsigned long at = 0;
    for (unsigned number = 0; number < map_fonts; ++number) {
        unsigned char header[9];
        size_t size = sci11 ? 9 : 8;
        if (sci11) {
            header[0] = 0x87;
            put_word(header + 1, number);
            put_word(header + 3, font_bytes);
        } else {
            put_word(header, 7u << 11 | number);
            put_word(header + 2, font_bytes + 4);
        }
        put_word(header + size - 4, font_bytes);
        put_word(header + size - 2, 0);
        make_font(8 + number % 8);
        offsets[number] = at;
        fwrite(header, 1, size, volume);
        fwrite(font, 1, font_bytes, volume);
        at += size + font_bytes;
        if (sci11 && at % 2 != 0) {
            fputc(0, volume);
            ++at;
        }
    }
    fclose(volume);
}

struct entry {
    unsigned type;
    unsigned number;
    unsigned volume;
    unsigned long offset;
};

/* COUNT entries: the fonts first, then other types in turn; each tenth
 * entry repeats the one before it on volume 2 (or at the same offset). */
static struct entry* make_entries(unsigned count, const unsigned long* offsets) {
    static const unsigned others[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    struct entry* entries = calloc(count, sizeof *entries);
    unsigned next[16] = {0};
    unsigned repeat_every = map_fonts > 64 ? 0 : 10;
    for (unsigned i = 0; i < count; ++i) {
        if (repeat_every != 0 && i % repeat_every == repeat_every - 1) {
            entries[i] = entries[i - 1];
            entries[i].volume = 2;
            continue;
        }
        if (next[7] < map_fonts) {
            entries[i] = (struct entry){7, next[7], 1, offsets[next[7]]};
            ++next[7];
            continue;
        }
        unsigned type = others[i % 9];
        entries[i] = (struct entry){type, next[type]++, 1, 0};
    }
    return entries;
}

static int by_type_and_number(const void* a, const void* b) {
    const struct entry* x = a;
    const struct entry* y = b;
    if (x->type != y->type) {
        return x->type < y->type ? -1 : 1;
    }
    return x->number < y->number ? -1 : x->number > y->number;
}

static void write_sci0_map(const char* dir, const struct entry* entries, unsigned count) {
    FILE* map = create(dir, "resource.map");
    for (unsigned i = 0; i < count; ++i) {
        unsigned char bytes[6];
        unsigned long place = (unsigned long)entries[i].volume << 26 | entries[i].offset;
        put_word(bytes, entries[i].type << 11 | entries[i].number);
        put_word(bytes + 2, (unsigned)(place & 0xFFFF));
        put_word(bytes + 4, (unsigned)(place >> 16));
        fwrite(bytes, 1, 6, map);
    }
    fwrite("\xff\xff\xff\xff\xff\xff", 1, 6, map);
    fclose(map);
}

/* A type table, then 5-byte entries sorted by number within each type; a
 * repeat stays right after the entry it repeats. */
static void write_sci11_map(const char* dir, struct entry* entries, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        entries[i].volume = 0;
    }
    /* Stable for equal keys: qsort is not, but repeats are equal whole. */
    qsort(entries, count, sizeof *entries, by_type_and_number);
    unsigned types = 0;
    for (unsigned i = 0; i < count; ++i) {
        types += i == 0 || entries[i].type != entries[i - 1].type;
    }
    FILE* map = create(dir, "resource.map");
    unsigned at = 3 * (types + 1);
    for (unsigned i = 0; i < count; ++i) {
        if (i == 0 || entries[i].type != entries[i - 1].type) {
            unsigned char item[3] = {(unsigned char)(0x80 + entries[i].type), 0, 0};
            put_word(item + 1, at + 5 * i);
            fwrite(item, 1, 3, map);
        }
    }
    unsigned char end[3] = {0xFF, 0, 0};
    put_word(end + 1, at + 5 * count);
    fwrite(end, 1, 3, map);
    for (unsigned i = 0; i < count; ++i) {
        unsigned char bytes[5];
        unsigned long units = entries[i].offset / 2;
        put_word(bytes, entries[i].number);
        put_word(bytes + 2, (unsigned)(units & 0xFFFF));
        bytes[4] = (unsigned char)(units >> 16);
        fwrite(bytes, 1, 5, map);
    }
    fclose(map);
}

static void make_game(const char* dir, int sci11, unsigned count) {
    static unsigned long offsets[most_fonts];
    write_volume(dir, sci11, offsets);
    struct entry* entries = make_entries(count, offsets);
    if (sci11) {
        write_sci11_map(dir, entries, count);
    } else {
        write_sci0_map(dir, entries, count);
    }
    free(entries);
}

static void make_patches(const char* dir, unsigned fonts, unsigned others) {
    map_fonts = fonts < most_fonts ? fonts : most_fonts;
    make_game(dir, 0, 2 * map_fonts);
    for (unsigned number = 0; number < fonts; number += 2) {
        char name[32];
        snprintf(name, sizeof name, number < 1000 ? "font.%03u" : "%u.fon", number);
        FILE* file = create(dir, name);
        make_font(6 + number % 10);
        fwrite("\x87", 1, 2, file);
        fwrite(font, 1, font_bytes, file);
        fclose(file);
    }
    for (unsigned number = 0; number < others; ++number) {
        char name[32];
        snprintf(name, sizeof name, "%u.v56", number);
        FILE* file = create(dir, name);
        fwrite("\x80\x00", 1, 2, file);
        fclose(file);
    }
}

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "entries") == 0) {
        make_game(argv[4], strcmp(argv[2], "sci11") == 0, (unsigned)strtoul(argv[3], NULL, 10));
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "patches") == 0) {
        make_patches(argv[4], (unsigned)strtoul(argv[2], NULL, 10),
                     (unsigned)strtoul(argv[3], NULL, 10));
        return 0;
    }
    fprintf(stderr, "usage: make_archive_game entries sci0|sci11 COUNT DIR | "
                    "patches FONTS OTHERS DIR\n");
    return 2;
}
