// The checks of the fuzz targets, shared by the libFuzzer entries and the
// replay of kept inputs in the test program. Everything expected here is
// derived from the input bytes by code of this file alone: its own SCI reader,
// its own WGT glyph lookup, a renderer that decides pixel by pixel, and its
// own reading of the terminal's answers.
#include "fuzz/fuzz_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "driver/glymmer.h"
#include "textgfx/display.h"
#include "textgfx/display/terminal_query.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

constexpr std::size_t max_image_bytes = 65532;
constexpr std::size_t wgt_header_bytes = 17;

unsigned byte_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at < size ? data[at] : 0;
}

unsigned word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return byte_at(data, size, at) | (byte_at(data, size, at + 1) << 8);
}

std::string describe(const char* what, long long got, long long wanted) {
    return std::string(what) + ": got " + std::to_string(got) + ", wanted " +
           std::to_string(wanted);
}

std::filesystem::path scratch_base;

void remove_scratch_dirs() {
    std::error_code error;
    std::filesystem::remove_all(scratch_base, error);
}

// A directory of this process's own for the files that one check writes.
std::filesystem::path scratch_dir(const char* check) {
    static bool made = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glymmer-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch_base = pattern;
        std::atexit(remove_scratch_dirs);
        return true;
    }();
    (void)made;
    std::filesystem::path dir = scratch_base / check;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

// ---- The expected image --------------------------------------------------

// Where each glyph lies in the SCI bytes and how large it is, and the length
// of the image they make. Worked out once per input; the image itself is only
// built when it fits the format.
struct expected_glyph {
    std::size_t at = 0; // the width byte
    unsigned width = 0;
    unsigned height = 0;
    std::size_t row_bytes = 0; // all rows together
};

struct expected_layout {
    expected_glyph glyphs[sci_glyph_count];
    std::size_t image_size = 0;
};

expected_layout lay_out_expected_image(const std::uint8_t* data, std::size_t size) {
    expected_layout layout;
    std::size_t length = wgt_header_bytes;
    for (int code = 0; code < sci_glyph_count; ++code) {
        // Table bytes past the end of the file read as 0; the glyph lies 2
        // after its offset, modulo 65,536.
        expected_glyph& glyph = layout.glyphs[code];
        unsigned offset = word_at(data, size, 8 + 2 * std::size_t(code));
        glyph.at = (offset + 2) & 0xFFFF;
        glyph.width = byte_at(data, size, glyph.at);
        glyph.height = byte_at(data, size, glyph.at + 1);
        if (glyph.width > 0 && glyph.height > 0) {
            glyph.row_bytes = std::size_t{glyph.height} * ((glyph.width + 7) / 8);
        }
        length += 4 + glyph.row_bytes;
    }
    layout.image_size = length + wgt_table_bytes;
    return layout;
}

void put_word(std::uint8_t* at, std::size_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The image into a buffer that the caller keeps from one input to the next.
// Every byte is written: rows come from the file as far as it reaches and are
// zero beyond it.
void fill_expected_image(const std::uint8_t* data, std::size_t size, const expected_layout& layout,
                         std::vector<std::uint8_t>& image) {
    image.resize(layout.image_size);
    std::uint8_t* out = image.data();
    std::memcpy(out, wgt_magic, wgt_magic_length);
    std::size_t table = layout.image_size - wgt_table_bytes;
    put_word(out + wgt_table_offset_at, table);
    std::size_t record = wgt_header_bytes;
    for (int code = 0; code < sci_glyph_count; ++code) {
        const expected_glyph& glyph = layout.glyphs[code];
        put_word(out + table + 2 * std::size_t(code), record);
        put_word(out + record, glyph.width);
        put_word(out + record + 2, glyph.height);
        std::uint8_t* rows = out + record + 4;
        std::size_t from = glyph.at + 2;
        std::size_t present = from < size ? std::min(glyph.row_bytes, size - from) : 0;
        if (present > 0) {
            std::memcpy(rows, data + from, present);
        }
        std::memset(rows + present, 0, glyph.row_bytes - present);
        record += 4 + glyph.row_bytes;
    }
}

// ---- The converter -------------------------------------------------------

// The structure that every accepted image must have, whatever its input.
std::string check_image_structure(const std::vector<std::uint8_t>& image) {
    std::size_t size = image.size();
    if (size < wgt_header_bytes + wgt_table_bytes) {
        return describe("image shorter than header and table", static_cast<long long>(size),
                        wgt_header_bytes + wgt_table_bytes);
    }
    if (std::memcmp(image.data(), wgt_magic, wgt_magic_length) != 0) {
        return "image does not start with the magic";
    }
    std::size_t table = word_at(image.data(), size, wgt_table_offset_at);
    if (table + wgt_table_bytes != size) {
        return describe("table_offset + 256", static_cast<long long>(table + wgt_table_bytes),
                        static_cast<long long>(size));
    }
    for (int code = 0; code < sci_glyph_count; ++code) {
        std::size_t record = word_at(image.data(), size, table + 2 * code);
        if (record < wgt_header_bytes || record + 4 > table) {
            return "glyph_table entry of code " + std::to_string(code) + " is " +
                   std::to_string(record) + ", outside the records";
        }
        unsigned width = word_at(image.data(), size, record);
        unsigned height = word_at(image.data(), size, record + 2);
        std::size_t rows =
            width > 0 && height > 0 ? std::size_t{height} * ((width + 7) / 8) : std::size_t{0};
        if (width > 255 || height > 255 || record + 4 + rows > table) {
            return "record of code " + std::to_string(code) + " (" + std::to_string(width) + "x" +
                   std::to_string(height) + ") does not fit before the table";
        }
    }
    return {};
}

std::string compare_images(const std::vector<std::uint8_t>& image,
                           const std::vector<std::uint8_t>& expected) {
    if (image == expected) {
        return {};
    }
    std::size_t at = 0;
    while (at < image.size() && at < expected.size() && image[at] == expected[at]) {
        ++at;
    }
    return "image differs from the SCI glyphs at byte " + std::to_string(at) + " (sizes " +
           std::to_string(image.size()) + " and " + std::to_string(expected.size()) + ")";
}

// A font too large for the format must be refused before any file appears.
std::string check_refusal(const std::vector<std::uint8_t>& image) {
    std::filesystem::path dir = scratch_dir("convert");
    std::filesystem::path target = dir / "refused.wfn";
    wgt_write_result result = write_wgt_file(image, target.c_str());
    if (result.status != wgt_write_too_large) {
        return describe("write of an oversized image", result.status, wgt_write_too_large);
    }
    if (result.message.empty()) {
        return "oversized image refused without a message";
    }
    std::error_code error;
    if (!std::filesystem::is_empty(dir, error)) {
        return "oversized image left a file behind";
    }
    return {};
}

// ---- The reference renderer ---------------------------------------------

struct ref_font {
    const std::uint8_t* bytes; // null: the 8x8 shapes
    std::size_t length;
};

struct ref_glyph {
    unsigned width = 0;
    unsigned height = 0;
    std::size_t rows = 0; // offset of the top row in the font
    std::size_t stride = 1;
};

struct ref_clip {
    int left, top, right, bottom;
};

std::size_t reference_stride(unsigned width) {
    // Up to 72 pixels the row distance is the smallest multiple of 8 bits that
    // holds the width; wider rows lie where the converter put them.
    if (width <= 72) {
        for (unsigned bits = 8; bits < 72; bits += 8) {
            if (width <= bits) {
                return bits / 8;
            }
        }
        return 9;
    }
    return (width + 7) / 8;
}

ref_glyph find_reference_glyph(const ref_font& font, int code) {
    ref_glyph none;
    if (code < 0 || code > 127 || font.length < wgt_header_bytes) {
        return none;
    }
    const std::uint8_t* bytes = font.bytes;
    std::size_t length = font.length;
    std::size_t entry = word_at(bytes, length, wgt_table_offset_at) + 2 * std::size_t(code);
    if (entry + 2 > length) {
        return none;
    }
    std::size_t record = word_at(bytes, length, entry);
    if (record + 4 > length) {
        return none;
    }
    ref_glyph glyph;
    glyph.width = word_at(bytes, length, record);
    glyph.height = word_at(bytes, length, record + 2);
    glyph.rows = record + 4;
    glyph.stride = reference_stride(glyph.width);
    if (glyph.width > 0 && glyph.height > 0 && glyph.rows + glyph.height * glyph.stride > length) {
        return none;
    }
    return glyph;
}

// Draws the glyph pixel by pixel: every pixel of its cell that lies inside
// the clip window takes the colour where its bit is set. The rows and columns
// outside the window are left out before the loop rather than tested pixel by
// pixel. Returns the advance.
unsigned draw_found_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                          const ref_font& font, const ref_glyph& glyph, int code, int x, int y) {
    int first_row = std::max(0, clip.top - y);
    int last_row = std::min(int(glyph.height) - 1, clip.bottom - y);
    int first_column = std::max(0, clip.left - x);
    int last_column = std::min(int(glyph.width) - 1, clip.right - x);
    for (int row = first_row; row <= last_row; ++row) {
        const std::uint8_t* bits = font.bytes == nullptr
                                       ? &rom_font_8x8[8 * code + row]
                                       : font.bytes + glyph.rows + std::size_t(row) * glyph.stride;
        int line = (y + row) * screen_width + x;
        for (int column = first_column; column <= last_column; ++column) {
            if ((bits[column / 8] >> (7 - column % 8)) & 1) {
                frame[line + column] = color;
            }
        }
    }
    return font.bytes == nullptr ? 8 : glyph.width;
}

// The glyph of a code from 0 to 127: the font's, or the 8x8 cell.
ref_glyph glyph_to_draw(const ref_font& font, int code) {
    ref_glyph glyph;
    if (font.bytes == nullptr) {
        glyph.width = 8;
        glyph.height = 8;
        return glyph;
    }
    return find_reference_glyph(font, code);
}

unsigned draw_reference_glyph(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                              const ref_font& font, int code, int x, int y) {
    if (code < 0 || code > 255) {
        return 0;
    }
    if (code > 127) {
        return font.bytes == nullptr ? 8 : 0;
    }
    return draw_found_glyph(frame, clip, color, font, glyph_to_draw(font, code), code, x, y);
}

int signed_code(char c) {
    return static_cast<signed char>(c);
}

std::int16_t wrap16(int value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}

std::int16_t draw_reference_text(std::uint8_t* frame, const ref_clip& clip, std::uint8_t color,
                                 const ref_font& font, int x, int y, const char* text) {
    std::int16_t cursor = wrap16(x);
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        unsigned advance =
            draw_reference_glyph(frame, clip, color, font, signed_code(*c), cursor, y);
        cursor = wrap16(cursor + int(advance));
    }
    return cursor;
}

std::uint16_t reference_text_width(const char* text, const ref_font& font) {
    unsigned sum = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        sum += font.bytes == nullptr ? 8 : find_reference_glyph(font, signed_code(*c)).width;
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t reference_text_height(const char* text, const ref_font& font) {
    if (font.bytes == nullptr && text != nullptr) {
        return 8;
    }
    unsigned tallest = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        unsigned height = find_reference_glyph(font, signed_code(*c)).height;
        if (height > tallest) {
            tallest = height;
        }
    }
    return static_cast<std::uint16_t>(tallest);
}

// ---- Drawing -------------------------------------------------------------

// Guard bytes on both sides of the frame catch a write just outside it; the
// whole block is compared after every operation.
constexpr std::size_t guard_bytes = 4096;

struct draw_program {
    const std::uint8_t* data;
    std::size_t size;
    unsigned byte(std::size_t at) const { return byte_at(data, size, at); }
    int word(std::size_t at) const { return int(word_at(data, size, at)); }
};

std::string describe_frame_difference(const std::vector<std::uint8_t>& got,
                                      const std::vector<std::uint8_t>& wanted) {
    std::size_t at = 0;
    while (got[at] == wanted[at]) {
        ++at;
    }
    long long pixel = static_cast<long long>(at) - static_cast<long long>(guard_bytes);
    std::string where = pixel < 0 || pixel >= frame_buffer_bytes
                            ? "guard byte " + std::to_string(pixel)
                            : "pixel (" + std::to_string(pixel % screen_width) + ", " +
                                  std::to_string(pixel / screen_width) + ")";
    return where + " is " + std::to_string(got[at]) + ", wanted " + std::to_string(wanted[at]);
}

std::string run_draw_operation(const draw_program& program, std::size_t at, const ref_font& font,
                               const font_image* image, const ref_clip& clip, std::uint8_t color,
                               std::vector<std::uint8_t>& block,
                               std::vector<std::uint8_t>& expected) {
    unsigned kind = program.byte(at) % 4;
    unsigned code_low = program.byte(at + 1);
    unsigned code_high = program.byte(at + 2);
    std::int16_t x = wrap16(program.word(at + 3));
    std::int16_t y = wrap16(program.word(at + 5));
    unsigned text_length = program.byte(at + 7);
    char text_bytes[9] = {};
    for (unsigned i = 0; i < 8 && i < text_length; ++i) {
        text_bytes[i] = static_cast<char>(program.byte(at + 8 + i));
    }
    const char* text = text_length == 0xFF ? nullptr : text_bytes;
    std::uint8_t* expected_frame = expected.data() + guard_bytes;
    // Only a failure needs the operation's name.
    auto name_of = [&] {
        return "operation " + std::to_string(kind) + " at (" + std::to_string(x) + ", " +
               std::to_string(y) + ")";
    };

    switch (kind) {
    case 0: {
        // Mostly the codes 0 to 255; with a high byte, the whole 16-bit range.
        int code = code_high == 0 ? int(code_low) : wrap16(int(code_low | (code_high << 8)));
        unsigned wanted = draw_reference_glyph(expected_frame, clip, color, font, code, x, y);
        unsigned got = draw_glyph(static_cast<std::int16_t>(code), x, y, image);
        if (got != wanted) {
            return name_of() + ", code " + std::to_string(code) + ": " +
                   describe("advance", got, wanted);
        }
        break;
    }
    case 1: {
        std::int16_t wanted = draw_reference_text(expected_frame, clip, color, font, x, y, text);
        draw_text(x, y, image, text);
        if (text_cursor_x != wanted) {
            return name_of() + ": " + describe("text_cursor_x", text_cursor_x, wanted);
        }
        break;
    }
    case 2: {
        std::uint16_t got = text_width(text, image);
        std::uint16_t wanted = reference_text_width(text, font);
        if (got != wanted) {
            return name_of() + ": " + describe("text_width", got, wanted);
        }
        break;
    }
    default: {
        std::uint16_t got = text_height(text, image);
        std::uint16_t wanted = reference_text_height(text, font);
        if (got != wanted) {
            return name_of() + ": " + describe("text_height", got, wanted);
        }
        break;
    }
    }
    if (block != expected) {
        return name_of() + ": " + describe_frame_difference(block, expected);
    }
    return {};
}

// ---- The whole program ---------------------------------------------------

// The sheet of a converted font, laid out as the program must lay it out,
// into a frame that the caller keeps from one input to the next. Each glyph
// is looked up once, for its drawing and its advance alike.
void draw_expected_sheet(const std::vector<std::uint8_t>& image, const std::string& title,
                         std::vector<std::uint8_t>& frame) {
    frame.assign(frame_buffer_bytes, 0);
    ref_font font{image.data(), image.size()};
    ref_clip clip{0, 0, screen_width - 1, screen_height - 1};
    const std::uint8_t color = 15;
    draw_reference_text(frame.data(), clip, color, font, 1, 1, title.c_str());
    const int row_distance = reference_text_height("ZtramgyqIHGJSL", font) + 2;
    std::int16_t x = 1;
    std::int16_t y = 20;
    for (int code = 0; code < 128; ++code) {
        // The glyph string is the format itself; as a format, a lone "%" is
        // drawn as it stands, like every other single character. Code 0 is
        // the empty string: nothing drawn, no advance but the gap.
        unsigned advance = 0;
        if (code != 0) {
            ref_glyph glyph = find_reference_glyph(font, code);
            draw_found_glyph(frame.data(), clip, color, font, glyph, code, x, y);
            advance = glyph.width;
        }
        x = wrap16(x + int(advance) + 1);
        if (x >= 300) {
            x = 0;
            y = wrap16(y + row_distance);
        }
        if (y >= 190) {
            break;
        }
    }
}

const std::vector<std::uint8_t>& earlier_temp_wfn() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> earlier(300);
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            earlier[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        return earlier;
    }();
    return bytes;
}

bool write_whole_file(const std::filesystem::path& path, const std::uint8_t* data,
                      std::size_t size) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t written = write(file, data + done, size - done);
        if (written <= 0) {
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return close(file) == 0 && done == size;
}

// The whole file into bytes, which keep their room from one call to the
// next; empty when there is no such file.
void read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    struct stat status {};
    if (fstat(file, &status) == 0 && status.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
    }
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            bytes.resize(done + 4096); // grown while being read
        }
        ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    close(file);
}

// The key of a headless run is a byte of standard input; its end counts as a
// key, so /dev/null ends every sheet at once.
void redirect_stdin_from_null() {
    static bool done = false;
    if (done) {
        return;
    }
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0) {
        std::perror("/dev/null");
        std::abort();
    }
    close(null);
    done = true;
}

int run_program_in(const std::filesystem::path& dir, const char* font_name) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
    std::string program = "glymmer";
    std::string argument = font_name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    choose_display(display_headless);
    int status = run_glymmer(2, argv);
    std::fflush(stdout);
    if (chdir(cwd) != 0) {
        std::perror("chdir");
        std::abort();
    }
    return status;
}

// ---- The terminal's answers ----------------------------------------------

// A second reading of the answers drawn in terminal_query.h, written to read
// each sequence whole first and judge it afterwards. Where the reader says an
// answer is cut off, this one asks more: that some bytes can still complete
// it.
constexpr std::uint8_t esc_byte = 0x1b;
constexpr std::size_t ref_max_digits = 5;
constexpr std::size_t ref_max_numbers = 32;
constexpr std::size_t ref_kitty_limit = 256; // no byte of keys or message at or past it

struct ref_match {
    answer_shape shape = answer_not;
    std::size_t length = 0;
};

bool ref_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

ref_match ref_csi(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    bool question = n > 2 && b[2] == '?';
    std::size_t first = question ? 3 : 2;
    std::size_t end = first;
    while (end < n && (ref_digit(b[end]) || b[end] == ';')) {
        ++end;
    }
    // The numbers between first and end: at most 5 digits each, at most 32.
    long values[ref_max_numbers] = {};
    std::size_t fields = 1;
    std::size_t run = 0;
    std::size_t first_digits = 0; // digits of the first number
    for (std::size_t i = first; i < end; ++i) {
        if (b[i] == ';') {
            if (++fields > ref_max_numbers) {
                return {};
            }
            run = 0;
            continue;
        }
        if (++run > ref_max_digits) {
            return {};
        }
        values[fields - 1] = values[fields - 1] * 10 + (b[i] - '0');
        if (fields == 1) {
            ++first_digits;
        }
    }
    if (end == n) {
        // Only a size answer limits what may still come: three numbers, the
        // first 4 or 6.
        if (question) {
            return {answer_partial, 0};
        }
        if (fields > 3) {
            return {};
        }
        if (fields > 1) {
            return values[0] == 4 || values[0] == 6 ? ref_match{answer_partial, 0} : ref_match{};
        }
        // The first number unended: zeros, then perhaps its 4 or 6, with a
        // digit to spare for the 4 or 6 if it has none yet.
        bool zeros = values[0] == 0;
        bool ok = (zeros && first_digits < ref_max_digits) || values[0] == 4 || values[0] == 6;
        return ok ? ref_match{answer_partial, 0} : ref_match{};
    }
    std::uint8_t final_byte = b[end];
    if (final_byte < 0x40 || final_byte > 0x7e) {
        return {};
    }
    ref_match complete{answer_complete, end + 1};
    if (question && final_byte == 'c') {
        if (into != nullptr) {
            into->attributes_seen = true;
            for (std::size_t i = 1; i < fields; ++i) {
                into->sixel = into->sixel || values[i] == 4;
            }
        }
        return complete;
    }
    if (question && final_byte == 'S' && values[0] == 2) {
        if (fields == 4 && values[1] == 0) {
            if (into != nullptr) {
                into->sixel_max_width = int(values[2]);
                into->sixel_max_height = int(values[3]);
            }
            return complete;
        }
        return fields >= 2 && fields <= 4 && values[1] != 0 ? complete : ref_match{};
    }
    if (!question && final_byte == 't' && fields == 3 && (values[0] == 4 || values[0] == 6)) {
        if (into != nullptr) {
            int& height = values[0] == 4 ? into->area_pixel_height : into->cell_pixel_height;
            int& width = values[0] == 4 ? into->area_pixel_width : into->cell_pixel_width;
            height = int(values[1]);
            width = int(values[2]);
        }
        return complete;
    }
    return {};
}

bool ref_key_byte(std::uint8_t b) {
    return ref_digit(b) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '=' || b == ',';
}

// How many bytes the keys of a kitty answer, b[3, end), want to name the
// query image (i=31 as one of them): 0 when they do, the rest of i=31 when the
// last key starts so, or a comma and i=31.
std::size_t ref_kitty_keys_needed(const std::uint8_t* b, std::size_t end) {
    std::size_t key = 3;
    for (;;) {
        std::size_t comma = key;
        while (comma < end && b[comma] != ',') {
            ++comma;
        }
        std::size_t length = comma - key;
        if (length == 4 && std::memcmp(b + key, "i=31", 4) == 0) {
            return 0;
        }
        if (comma == end) {
            return length < 4 && std::memcmp(b + key, "i=31", length) == 0 ? 4 - length : 5;
        }
        key = comma + 1;
    }
}

// ESC _ G keys ; message ESC \ , the keys holding i=31 as one of them.
ref_match ref_kitty(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    std::size_t semicolon = 3;
    while (semicolon < n && b[semicolon] != ';') {
        if (semicolon >= ref_kitty_limit || !ref_key_byte(b[semicolon])) {
            return {};
        }
        ++semicolon;
    }
    if (semicolon == n) {
        // The keys must still be able to name the image, and the semicolon
        // and a two-byte message to come before the limit.
        std::size_t needed = ref_kitty_keys_needed(b, n);
        return n + needed + 3 <= ref_kitty_limit ? ref_match{answer_partial, 0} : ref_match{};
    }
    if (ref_kitty_keys_needed(b, semicolon) != 0) {
        return {};
    }
    // The message: OK, or E, capitals, a colon and printable text.
    std::size_t message = semicolon + 1;
    std::size_t end = message;
    while (end < n && b[end] != esc_byte) {
        if (end >= ref_kitty_limit) {
            return {};
        }
        ++end;
    }
    std::size_t length = end - message;
    const std::uint8_t* m = b + message;
    bool ok_so_far = length <= 2 && std::memcmp(m, "OK", length) == 0;
    bool error_so_far = length > 0 && m[0] == 'E';
    bool colon = false;
    for (std::size_t i = 1; error_so_far && i < length; ++i) {
        if (colon) {
            error_so_far = m[i] >= 0x20 && m[i] <= 0x7e;
        } else if (m[i] == ':') {
            colon = true;
        } else {
            error_so_far = m[i] >= 'A' && m[i] <= 'Z';
        }
    }
    if (end == n) {
        // With room before the limit for the rest of OK, or for the colon.
        bool room = ok_so_far ? message + 2 <= ref_kitty_limit : colon || n < ref_kitty_limit;
        return (ok_so_far || error_so_far) && room ? ref_match{answer_partial, 0} : ref_match{};
    }
    bool is_ok = ok_so_far && length == 2;
    if (!is_ok && !(error_so_far && colon)) {
        return {};
    }
    if (end + 1 == n) {
        return {answer_partial, 0};
    }
    if (b[end + 1] != '\\') {
        return {};
    }
    if (into != nullptr && is_ok) {
        into->kitty = true;
    }
    return {answer_complete, end + 2};
}

ref_match ref_match_answer(const std::uint8_t* b, std::size_t n, terminal_answers* into) {
    if (n == 0 || b[0] != esc_byte) {
        return {};
    }
    if (n == 1) {
        return {answer_partial, 0};
    }
    if (b[1] == '[') {
        return ref_csi(b, n, into);
    }
    if (b[1] != '_') {
        return {};
    }
    if (n == 2) {
        return {answer_partial, 0};
    }
    return b[2] == 'G' ? ref_kitty(b, n, into) : ref_match{};
}

terminal_answers ref_read_answers(const std::uint8_t* b, std::size_t n) {
    terminal_answers found;
    for (std::size_t at = 0; at < n && !found.attributes_seen;) {
        ref_match m = ref_match_answer(b + at, n - at, &found);
        if (m.shape == answer_partial) {
            found.unfinished_bytes = n - at;
            break;
        }
        found.stray_bytes = found.stray_bytes || m.shape == answer_not;
        at += m.shape == answer_complete ? m.length : 1;
    }
    return found;
}

// The first finding in which two readings differ, or null.
const char* answers_differ(const terminal_answers& a, const terminal_answers& b,
                           bool with_unfinished) {
    if (a.attributes_seen != b.attributes_seen) {
        return "attributes_seen";
    }
    if (a.kitty != b.kitty) {
        return "kitty";
    }
    if (a.sixel != b.sixel) {
        return "sixel";
    }
    const struct {
        const char* name;
        int terminal_answers::*field;
    } numbers[] = {
        {"sixel_max_width", &terminal_answers::sixel_max_width},
        {"sixel_max_height", &terminal_answers::sixel_max_height},
        {"area_pixel_width", &terminal_answers::area_pixel_width},
        {"area_pixel_height", &terminal_answers::area_pixel_height},
        {"cell_pixel_width", &terminal_answers::cell_pixel_width},
        {"cell_pixel_height", &terminal_answers::cell_pixel_height},
    };
    for (const auto& number : numbers) {
        if (a.*number.field != b.*number.field) {
            return number.name;
        }
    }
    if (a.stray_bytes != b.stray_bytes) {
        return "stray_bytes";
    }
    if (with_unfinished && a.unfinished_bytes != b.unfinished_bytes) {
        return "unfinished_bytes";
    }
    return nullptr;
}

// Bytes that complete a cut-off answer, the shortest way: nul-terminated in
// `rest`. Worked out from the shapes alone, so that a start the reader only
// takes for one finds no rest.
void complete_answer(const std::uint8_t* b, std::size_t n, char* rest) {
    rest[0] = 0;
    if (n == 1) {
        std::strcpy(rest, "[?c");
    } else if (b[1] == '_') {
        if (n == 2) {
            std::strcpy(rest, "Gi=31;OK\x1b\\");
            return;
        }
        const std::uint8_t* semicolon =
            static_cast<const std::uint8_t*>(std::memchr(b + 3, ';', n - 3));
        if (semicolon == nullptr) {
            // The last key so far: finished as i=31 when it starts so, or
            // followed by one, unless the keys name the image already.
            std::size_t key = n;
            while (key > 3 && b[key - 1] != ',') {
                --key;
            }
            std::size_t needed = ref_kitty_keys_needed(b, n);
            const char* wanted = "i=31";
            std::strcpy(rest, needed == 0 ? "" : needed < 5 ? wanted + (n - key) : ",i=31");
            std::strcat(rest, ";OK\x1b\\");
            return;
        }
        std::size_t message = std::size_t(semicolon - b) + 1;
        if (b[n - 1] == esc_byte) {
            std::strcpy(rest, "\\");
        } else if (n - message <= 2 && std::memcmp(b + message, "OK", n - message) == 0) {
            std::strcpy(rest, &"OK\x1b\\"[n - message]);
        } else {
            bool colon = std::memchr(b + message, ':', n - message) != nullptr;
            std::strcpy(rest, colon ? "\x1b\\" : ":\x1b\\");
        }
    } else if (n > 2 && b[2] == '?') {
        std::strcpy(rest, "c");
    } else {
        // A size answer: its first number made 4, then up to three numbers.
        std::size_t fields = 1;
        std::size_t end = 2;
        for (std::size_t i = 2; i < n; ++i) {
            fields += b[i] == ';';
            end = fields == 1 ? i + 1 : end;
        }
        bool has_size_kind = false;
        for (std::size_t i = 2; i < end; ++i) {
            has_size_kind = has_size_kind || b[i] != '0';
        }
        if (fields == 1 && !has_size_kind) {
            std::strcat(rest, "4");
        }
        for (; fields < 3; ++fields) {
            std::strcat(rest, ";");
        }
        std::strcat(rest, "t");
    }
}

std::string check_cut_answer(const std::uint8_t* b, std::size_t n) {
    // The longest rest is 9 bytes; the buffer lives from one input to the
    // next.
    static std::uint8_t whole[1100];
    char rest[16];
    if (n == 0 || n + sizeof rest > sizeof whole) {
        return "unfinished_bytes out of range: " + std::to_string(n);
    }
    if (b[0] != esc_byte) {
        return "the unfinished bytes do not start with ESC";
    }
    answer_match alone = match_terminal_answer(b, n);
    if (alone.shape != answer_partial) {
        return describe("the matcher on the unfinished bytes", alone.shape, answer_partial);
    }
    complete_answer(b, n, rest);
    std::size_t extra = std::strlen(rest);
    std::memcpy(whole, b, n);
    std::memcpy(whole + n, rest, extra);
    answer_match done = match_terminal_answer(whole, n + extra);
    if (done.shape != answer_complete || done.length != n + extra) {
        return "the unfinished bytes are no answer's start: completed with " +
               std::to_string(extra) + " bytes they match as " + std::to_string(done.shape) +
               ", length " + std::to_string(done.length);
    }
    return "";
}

std::string check_answer_match(const std::uint8_t* b, std::size_t n, std::size_t cut) {
    answer_match got = match_terminal_answer(b, n);
    ref_match wanted = ref_match_answer(b, n, nullptr);
    if (got.shape != wanted.shape) {
        return describe("matcher shape", got.shape, wanted.shape);
    }
    if (got.shape != answer_complete) {
        return "";
    }
    if (got.length != wanted.length || got.length > n || got.length < 3) {
        return describe("matcher length", (long long)got.length, (long long)wanted.length);
    }
    // The answer alone matches the same, and any start of it is partial: the
    // key reader, given it in two reads, carries the first part.
    answer_match alone = match_terminal_answer(b, got.length);
    if (alone.shape != answer_complete || alone.length != got.length) {
        return "the answer without what follows it matches otherwise";
    }
    if (cut < got.length) {
        answer_match start = match_terminal_answer(b, cut);
        if (start.shape != (cut == 0 ? answer_not : answer_partial)) {
            return describe("the matcher on the answer's first bytes", start.shape, answer_partial);
        }
    }
    return "";
}

} // namespace

void abort_on_failure(const char* target, const std::string& failure) {
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: check failed: %s\n", target, failure.c_str());
        std::abort();
    }
}

int expected_sci_check(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || data[0] != 0x87) {
        return 1;
    }
    if (size < 6 || word_at(data, size, 4) != 128) {
        return 2;
    }
    return 0;
}

std::vector<std::uint8_t> expected_wgt_image(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image;
    fill_expected_image(data, size, lay_out_expected_image(data, size), image);
    return image;
}

std::string check_convert_input(const std::uint8_t* data, std::size_t size) {
    // fmemopen wants a writable buffer, and one byte of it even for an empty
    // stream; the stream ends after size bytes. The buffers live from one
    // input to the next.
    static std::vector<std::uint8_t> copy;
    static std::vector<std::uint8_t> expected;
    copy.resize(size + 1);
    if (size > 0) {
        std::memcpy(copy.data(), data, size);
    }
    copy[size] = 0;
    std::FILE* stream = fmemopen(copy.data(), size, "rb");
    if (stream == nullptr) {
        return "fmemopen failed";
    }
    sci_check_result result = check_sci_stream(stream);
    int wanted = expected_sci_check(data, size);
    const sci_check_result wanted_result[] = {sci_font_ok, sci_font_bad_marker, sci_font_bad_count};
    if (result != wanted_result[wanted]) {
        close_sci_font();
        return describe("check_sci_stream", result, wanted_result[wanted]);
    }
    if (result != sci_font_ok) {
        close_sci_font();
        return {};
    }
    std::vector<std::uint8_t> image = build_wgt_image();
    close_sci_font();
    expected_layout layout = lay_out_expected_image(data, size);
    if (layout.image_size > max_image_bytes) {
        // Too large for the format: only its length matters, as the image is
        // refused whatever its bytes.
        if (image.size() != layout.image_size) {
            return describe("image of a font too large for the format",
                            static_cast<long long>(image.size()),
                            static_cast<long long>(layout.image_size));
        }
        return check_refusal(image);
    }
    std::string failure = check_image_structure(image);
    if (failure.empty()) {
        fill_expected_image(data, size, layout, expected);
        failure = compare_images(image, expected);
    }
    return failure;
}

std::string check_draw_input(const std::uint8_t* data, std::size_t size) {
    draw_program program{data, size};
    bool no_font = program.byte(0) & 1;
    bool own_clip = program.byte(0) & 2;
    std::uint8_t color = static_cast<std::uint8_t>(program.byte(1));
    ref_clip clip{0, 0, screen_width - 1, screen_height - 1};
    if (own_clip) {
        // Any window on the frame, empty ones included (left past right).
        clip = {program.word(2) % screen_width, program.word(4) % screen_height,
                program.word(6) % screen_width, program.word(8) % screen_height};
    }
    std::size_t operations = program.byte(10) % (draw_max_operations + 1);

    // The font in a block of exactly its size, so that a read past its end
    // is a read outside the allocation.
    std::size_t font_size = size > draw_control_bytes ? size - draw_control_bytes : 0;
    std::unique_ptr<std::uint8_t[]> font_bytes(new std::uint8_t[font_size]);
    if (font_size > 0) {
        std::memcpy(font_bytes.get(), data + draw_control_bytes, font_size);
    }
    font_image image{font_size, font_bytes.get()};
    const font_image* font = no_font ? nullptr : &image;
    ref_font reference{no_font ? nullptr : font_bytes.get(), no_font ? 0 : font_size};

    // Every byte starts different from its neighbours and from most colours,
    // so that a stray write and a clear bit that wrote show. The pattern is
    // made once; both frames are reset to it for each input.
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(frame_buffer_bytes + 2 * guard_bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
        }
        return bytes;
    }();
    static std::vector<std::uint8_t> block;
    static std::vector<std::uint8_t> expected;
    block = pattern;
    expected = pattern;

    reset_drawing_state();
    frame_buffer = block.data() + guard_bytes;
    clip_window = {static_cast<std::int16_t>(clip.left), static_cast<std::int16_t>(clip.top),
                   static_cast<std::int16_t>(clip.right), static_cast<std::int16_t>(clip.bottom)};
    set_text_color(color);
    std::string failure;
    if (text_color != color) {
        failure = describe("text_color", text_color, color);
    }
    for (std::size_t i = 0; i < operations && failure.empty(); ++i) {
        failure = run_draw_operation(program, 11 + i * draw_operation_bytes, reference, font, clip,
                                     color, block, expected);
    }
    reset_drawing_state();
    return failure;
}

std::string check_sheet_input(const std::uint8_t* data, std::size_t size) {
    return check_sheet_run(data, size, "font.bin");
}

std::string check_sheet_run(const std::uint8_t* data, std::size_t size,
                            const std::string& font_path) {
    redirect_stdin_from_null();
    static const std::filesystem::path dir = scratch_dir("sheet");
    std::error_code error;
    // The two files of the last run are written over in place, which is
    // cheaper than making them anew; anything else goes.
    std::filesystem::path font_file = dir / font_path;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path() != font_file && entry.path().filename() != wgt_font_file_name) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
    std::filesystem::create_directories(font_file.parent_path(), error);
    std::filesystem::path temp_wfn = dir / wgt_font_file_name;
    if (!write_whole_file(font_file, data, size) ||
        !write_whole_file(temp_wfn, earlier_temp_wfn().data(), earlier_temp_wfn().size())) {
        return "cannot write the input files";
    }

    // What the run left, and what it should have left, in buffers that keep
    // their room from one input to the next.
    static std::vector<std::uint8_t> frame;
    static std::vector<std::uint8_t> written;
    static std::vector<std::uint8_t> image;
    static std::vector<std::uint8_t> sheet;
    int status = run_program_in(dir, font_path.c_str());
    frame.clear();
    if (frame_buffer != nullptr) {
        frame.assign(frame_buffer, frame_buffer + frame_buffer_bytes);
    }
    close_sci_font();
    reset_drawing_state();

    read_whole_file(temp_wfn, written);
    std::string failure;
    int check = expected_sci_check(data, size);
    bool refused = check != 0;
    if (!refused) {
        expected_layout layout = lay_out_expected_image(data, size);
        refused = layout.image_size > max_image_bytes;
        if (!refused) {
            fill_expected_image(data, size, layout, image);
        }
    }
    std::size_t files = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error);
         it != std::filesystem::directory_iterator(); ++it) {
        ++files;
    }

    if (refused) {
        // Refused: nothing lost, nothing left behind, nothing shown.
        if (status != 1) {
            failure = describe("status of a refused font", status, 1);
        } else if (written != earlier_temp_wfn()) {
            failure = "a refused font changed the earlier temp.wfn";
        } else if (files != 2) {
            failure = "a refused font left " + std::to_string(files - 2) + " files behind";
        } else if (!frame.empty()) {
            failure = "a refused font entered graphics mode";
        }
    } else if (status != 0) {
        failure = describe("status of a converted font", status, 0);
    } else if (written != image) {
        failure = "temp.wfn: " + compare_images(written, image);
    } else if (files != 2) {
        failure = "a converted font left " + std::to_string(files - 2) + " extra files";
    } else if (frame.empty()) {
        failure = "the sheet never entered graphics mode";
    } else {
        // The title holds the path upper-cased, a to z only, and is cut where
        // the formatted text ends.
        std::string shown = font_path;
        for (char& c : shown) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        std::string title = "This is " + shown + ".";
        title.resize(std::min(title.size(), print_text_max_chars));
        draw_expected_sheet(image, title, sheet);
        if (frame != sheet) {
            std::size_t at = 0;
            while (frame[at] == sheet[at]) {
                ++at;
            }
            failure = "sheet pixel (" + std::to_string(at % screen_width) + ", " +
                      std::to_string(at / screen_width) + ") is " + std::to_string(frame[at]) +
                      ", wanted " + std::to_string(sheet[at]);
        }
    }
    return failure;
}

std::string check_query_input(const std::uint8_t* data, std::size_t size) {
    if (size < query_cut_bytes) {
        return "";
    }
    const std::uint8_t* bytes = data + query_cut_bytes;
    std::size_t count = size - query_cut_bytes;
    std::size_t cut = (data[0] | (std::size_t{data[1]} << 8)) % (count + 1);

    terminal_answers got = read_terminal_answers(bytes, count);
    terminal_answers wanted = ref_read_answers(bytes, count);
    if (const char* field = answers_differ(got, wanted, true)) {
        return std::string("the reading of the whole differs in ") + field;
    }
    // Each finding has its answer among the bytes.
    auto holds = [&](const char* text) {
        std::size_t length = std::strlen(text);
        for (std::size_t at = 0; at + length <= count; ++at) {
            if (std::memcmp(bytes + at, text, length) == 0) {
                return true;
            }
        }
        return false;
    };
    if (got.kitty && !(holds("\x1b_G") && holds(";OK\x1b\\"))) {
        return "kitty found with no kitty answer in the bytes";
    }
    if (got.sixel && !got.attributes_seen) {
        return "sixel found with no device attributes";
    }
    for (int number : {got.sixel_max_width, got.sixel_max_height, got.area_pixel_width,
                       got.area_pixel_height, got.cell_pixel_width, got.cell_pixel_height}) {
        if (number < 0 || number > 99999) {
            return "a number out of range: " + std::to_string(number);
        }
    }
    if (got.unfinished_bytes > count) {
        return describe("unfinished_bytes past the count", (long long)got.unfinished_bytes,
                        (long long)count);
    }
    if (got.unfinished_bytes > 0) {
        std::string failure =
            check_cut_answer(bytes + count - got.unfinished_bytes, got.unfinished_bytes);
        if (!failure.empty()) {
            return failure;
        }
    }
    std::string failure = check_answer_match(bytes, count, cut);
    if (!failure.empty()) {
        return failure;
    }

    // In two parts: what the first part leaves unfinished starts where the
    // reading of the whole stood at that point, so the findings of the rest
    // read alone are those of the whole.
    terminal_answers first = read_terminal_answers(bytes, cut);
    if (first.attributes_seen) {
        const char* field = answers_differ(first, got, true);
        return field == nullptr
                   ? ""
                   : std::string("the first part, done, differs from the whole in ") + field;
    }
    std::size_t start = cut - first.unfinished_bytes;
    failure = check_answer_match(bytes + start, count - start, cut - start);
    if (!failure.empty()) {
        return "after the first part: " + failure;
    }
    terminal_answers rest = read_terminal_answers(bytes + start, count - start);
    bool flags_hold = got.attributes_seen == (rest.attributes_seen) &&
                      got.kitty == (first.kitty || rest.kitty) && got.sixel == rest.sixel &&
                      got.stray_bytes == (first.stray_bytes || rest.stray_bytes) &&
                      got.unfinished_bytes == rest.unfinished_bytes;
    if (!flags_hold) {
        return "the two parts' findings do not make the whole's";
    }
    for (auto field : {&terminal_answers::sixel_max_width, &terminal_answers::sixel_max_height,
                       &terminal_answers::area_pixel_width, &terminal_answers::area_pixel_height,
                       &terminal_answers::cell_pixel_width, &terminal_answers::cell_pixel_height}) {
        int wanted_number = rest.*field != 0 ? rest.*field : first.*field;
        // A later answer of zeros takes the place of an earlier one.
        if (got.*field != wanted_number && !(rest.*field == 0 && got.*field == 0)) {
            return "a number of the two parts is not the whole's";
        }
    }
    return "";
}
