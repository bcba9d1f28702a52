#include "bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "common/le16.h"
#include "convert/sci_font.h"
#include "convert/wgt_font.h"

namespace {

std::filesystem::path scratch_directory;
std::filesystem::path directory_before;

} // namespace

std::vector<std::filesystem::path> find_real_fonts() {
    std::vector<std::filesystem::path> fonts;
    std::filesystem::path valid =
        std::filesystem::path(GLYMMER_SOURCE_DIR) / ".." / "shared" / "fonts" / "valid";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(valid, error)) {
        if (entry.is_regular_file()) {
            fonts.push_back(entry.path());
        }
    }
    std::sort(fonts.begin(), fonts.end());
    std::filesystem::path sample =
        std::filesystem::path(GLYMMER_SOURCE_DIR) / "samples" / "sample.fnt";
    if (std::filesystem::is_regular_file(sample, error)) {
        fonts.push_back(sample);
    }
    return fonts;
}

std::vector<std::uint8_t> build_square_font(int width, int height) {
    const std::size_t row_bytes = static_cast<std::size_t>(row_bytes_for_width(width));
    const std::size_t record_bytes = 4 + row_bytes * static_cast<std::size_t>(height);
    // One empty record (width 0, height 0) serves every code without a shape.
    const std::size_t empty_record = wgt_first_record_at;
    const std::size_t first_record = empty_record + 4;
    const std::size_t table_offset = first_record + square_code_count * record_bytes;
    std::vector<std::uint8_t> bytes(table_offset + wgt_table_bytes);
    std::copy(wgt_magic, wgt_magic + wgt_magic_length, bytes.begin());
    write_le16(&bytes[wgt_table_offset_at], static_cast<std::uint16_t>(table_offset));
    for (int code = 0; code < sci_glyph_count; ++code) {
        std::size_t record = empty_record;
        int square = code - square_first_code;
        if (square >= 0 && square < square_code_count) {
            record = first_record + static_cast<std::size_t>(square) * record_bytes;
            write_le16(&bytes[record], static_cast<std::uint16_t>(width));
            write_le16(&bytes[record + 2], static_cast<std::uint16_t>(height));
            for (std::size_t i = 0; i < record_bytes - 4; ++i) {
                bytes[record + 4 + i] = (i % 2 == 0) ? 0xA5 : 0x5A;
            }
        }
        write_le16(&bytes[table_offset + 2 * static_cast<std::size_t>(code)],
                   static_cast<std::uint16_t>(record));
    }
    return bytes;
}

font_image view_font(const std::vector<std::uint8_t>& bytes) {
    return font_image{bytes.size(), bytes.data()};
}

bool convert_to_temp_wfn(const std::filesystem::path& sci_font) {
    bool converted = false;
    struct sci_font font;
    if (check_sci_font(sci_font.c_str(), &font) == sci_font_ok) {
        wgt_write_result result = convert_sci_font(font);
        converted = result.status == wgt_write_ok;
        close(result.font_file);
    }
    return converted;
}

void enter_scratch_directory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "glymmer-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    scratch_directory = pattern;
    directory_before = std::filesystem::current_path();
    std::filesystem::current_path(scratch_directory);
}

void leave_scratch_directory() {
    if (scratch_directory.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::current_path(directory_before, error);
    std::filesystem::remove_all(scratch_directory, error);
    scratch_directory.clear();
}

void read_keys_from_null() {
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0 && null_input != STDIN_FILENO) {
        dup2(null_input, STDIN_FILENO);
        close(null_input);
    }
}
