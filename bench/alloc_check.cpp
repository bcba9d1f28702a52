// Counts what font loading, glyph lookup and drawing ask of the system: heap
// allocations, through a malloc of this program's own that counts and then
// hands over to the C library's, and read calls, from the kernel's count for
// this process. Prints one line per check and exits 1 when one fails.
//
// Usage: glymmer_alloc_check [SCI_FONT]; without a font, the first real font.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_support.h"
#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "sheet/font_sheet.h"
#include "textgfx/display.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace {

bool counting = false;
long allocations = 0;

} // namespace

// operator new comes here too, so C and C++ allocations are both counted. The
// C library's free stays, since every block still comes from its allocator.
extern "C" void* malloc(std::size_t size) noexcept {
    if (counting) {
        ++allocations;
    }
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    if (counting) {
        ++allocations;
    }
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept {
    if (counting) {
        ++allocations;
    }
    return __libc_realloc(block, size);
}

namespace {

// The read system calls this process has made so far ("syscr" of
// /proc/self/io), or -1 where the kernel does not say. The one read that
// fetches the count is not yet in it.
long count_read_calls() {
    int io = open("/proc/self/io", O_RDONLY);
    if (io < 0) {
        return -1;
    }
    char text[512];
    ssize_t length = read(io, text, sizeof text - 1);
    close(io);
    if (length <= 0) {
        return -1;
    }
    text[length] = '\0';
    const char* field = std::strstr(text, "syscr:");
    return field == nullptr ? -1 : std::strtol(field + 6, nullptr, 10);
}

struct cost {
    long allocations;
    long reads; // -1 where the kernel does not count them
};

// What a call costs, less the one read of count_read_calls that the second
// count includes.
template <typename Work> cost measure(Work work) {
    long reads_before = count_read_calls();
    allocations = 0;
    counting = true;
    work();
    counting = false;
    long reads_after = count_read_calls();
    long reads = (reads_before < 0 || reads_after < 0) ? -1 : reads_after - reads_before - 1;
    return {allocations, reads};
}

int failures = 0;

void report(bool passed, const std::string& what, const std::string& found) {
    std::printf("  %s  %s: %s\n", passed ? "ok  " : "FAIL", what.c_str(), found.c_str());
    if (!passed) {
        ++failures;
    }
}

std::string describe(cost spent) {
    std::string text = std::to_string(spent.allocations) + " allocation(s)";
    if (spent.reads >= 0) {
        text += ", " + std::to_string(spent.reads) + " read call(s)";
    }
    return text;
}

// A font file read the plainest way stdio allows: open, one fread of the whole
// length, close. Shown beside load_font_file's cost, which is one block.
std::uint8_t plain_read_buffer[wgt_font_max_bytes];

cost measure_plain_read(std::size_t length) {
    return measure([length] {
        std::FILE* file = std::fopen(wgt_font_file_name, "rb");
        if (file != nullptr) {
            std::fseek(file, 0, SEEK_END);
            std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            std::size_t items = std::fread(plain_read_buffer, length, 1, file);
            std::fclose(file);
            (void)items;
        }
    });
}

// Every code at every placement: inside the screen, cut by each edge pair,
// wholly outside.
void draw_all_codes(const font_image* font) {
    const std::int16_t places[][2] = {{100, 60}, {-20, -20}, {300, 180}, {-200, 0}, {320, 200}};
    for (const auto& place : places) {
        for (int code = -1; code <= 128; ++code) {
            draw_glyph(static_cast<std::int16_t>(code), place[0], place[1], font);
        }
    }
}

void check_drawing(const std::string& name, const font_image* font) {
    cost lookup = measure([font] {
        for (int code = 0; code < 128; ++code) {
            glyph_view glyph = find_glyph(font, code);
            (void)glyph;
        }
    });
    if (font != nullptr) {
        report(lookup.allocations == 0 && lookup.reads <= 0, "find_glyph, 128 codes, " + name,
               describe(lookup));
    }
    cost drawn = measure([font] { draw_all_codes(font); });
    report(drawn.allocations == 0 && drawn.reads <= 0, "draw_glyph, 130 codes x 5 places, " + name,
           describe(drawn));
    cost text = measure([font] {
        print_text(1, 1, font, "This is %s.", "FONT.000");
        draw_text(0, 100, font, row_probe_text);
        volatile std::uint16_t width = text_width(row_probe_text, font);
        volatile std::uint16_t height = text_height(row_probe_text, font);
        (void)width;
        (void)height;
    });
    report(text.allocations == 0 && text.reads <= 0,
           "print_text, draw_text, text_width, text_height, " + name, describe(text));
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path font;
    if (argc > 1) {
        font = std::filesystem::absolute(argv[1]);
    } else {
        std::vector<std::filesystem::path> fonts = find_real_fonts();
        if (fonts.empty()) {
            std::printf("no real font found; pass one\n");
            return 1;
        }
        font = fonts.front();
    }
    read_keys_from_null();
    choose_display(display_headless);
    enter_scratch_directory();
    std::printf("allocations and read calls, font %s\n", font.filename().c_str());

    cost converted = measure([&font] {
        sci_font value;
        check_sci_font(font.c_str(), &value);
        close(convert_sci_font(value).font_file);
    });
    std::printf("  info  check_sci_font + convert_sci_font: %s\n", describe(converted).c_str());

    std::error_code error;
    std::size_t length = std::filesystem::file_size(wgt_font_file_name, error);
    if (error || length == 0 || length > wgt_font_max_bytes) {
        std::printf("  FAIL  the font did not convert into a loadable temp.wfn\n");
        leave_scratch_directory();
        return 1;
    }

    cost plain = measure_plain_read(length);
    std::vector<std::uint8_t> loaded_bytes;
    bool found = false;
    cost loading = measure([&] { found = load_font_file(wgt_font_file_name, &loaded_bytes); });
    font_image loaded_view = view_font_image(loaded_bytes);
    const font_image* loaded = found ? &loaded_view : nullptr;
    // One block and one read call of its own; stdio's way is shown beside it
    // for scale.
    report(loaded != nullptr && loading.allocations == 1 && loading.reads == 1,
           "load_font_file of " + std::to_string(length) + " bytes",
           describe(loading) + "; stdio's open, one fread and close alone: " + describe(plain));

    cost entered = measure([] {
        enter_graphics_mode();
        set_text_color(15);
    });
    report(entered.allocations == 0, "enter_graphics_mode", describe(entered));

    std::vector<std::uint8_t> square16 = build_square_font(16, 16);
    std::vector<std::uint8_t> square72 = build_square_font(72, 72);
    font_image font16 = view_font(square16);
    font_image font72 = view_font(square72);
    check_drawing("converted font", loaded);
    check_drawing("16x16 font", &font16);
    check_drawing("72x72 font", &font72);
    check_drawing("rom_font_8x8", nullptr);
    restore_text_mode();

    // The whole sheet: its one load, the drawing, and the key read.
    std::string argument = font.filename().string();
    std::vector<char> writable(argument.begin(), argument.end());
    writable.push_back('\0');
    int font_file = open(wgt_font_file_name, O_RDONLY | O_CLOEXEC);
    cost sheet = measure([&writable, font_file] { show_font_sheet(font_file, writable.data()); });
    close(font_file);
    report(sheet.allocations == loading.allocations, "show_font_sheet (load, draw, key)",
           describe(sheet) + "; its load alone: " + describe(loading));

    leave_scratch_directory();
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
