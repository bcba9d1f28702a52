// The end-to-end BDF test's judge of fonts that other programs made.
//
//   check_bdf_font ink BDF SCI          SCI holds all the ink of BDF's glyphs
//                                       of codes 0 to 255, placed by the rules
//   check_bdf_font trimmed ORIGINAL COPY  COPY has every advance and pixel of
//                                       ORIGINAL, only blank bottom rows gone
//
// Exit status 0 when the check holds, 1 with the reason when not, 2 on a
// wrong command line or a file that does not read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bdf/bdf_read.h"
#include "convert/sci_font.h"
#include "fuzz/bdf_checks.h"

namespace {

bool read_bytes(const char* path, std::vector<std::uint8_t>* bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return static_cast<bool>(file) || file.eof();
}

bool read_sci(const char* path, sci_font* font) {
    std::vector<std::uint8_t> bytes;
    return read_bytes(path, &bytes) &&
           read_sci_font(bytes.data(), bytes.size(), font) == sci_read_ok;
}

bool read_bdf(const char* path, bdf_font* font) {
    std::vector<std::uint8_t> bytes;
    bdf_read_error error{0, {}};
    if (!read_bytes(path, &bytes)) {
        return false;
    }
    if (!read_bdf_font(reinterpret_cast<const char*>(bytes.data()), bytes.size(), font, &error)) {
        std::fprintf(stderr, "%s:%d: %s\n", path, error.line, error.message.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "ink") != 0 && std::strcmp(argv[1], "trimmed") != 0)) {
        std::fprintf(stderr, "usage: check_bdf_font ink BDF SCI | trimmed ORIGINAL COPY\n");
        return 2;
    }
    std::string failure;
    sci_font sci;
    if (std::strcmp(argv[1], "ink") == 0) {
        bdf_font bdf;
        if (!read_bdf(argv[2], &bdf) || !read_sci(argv[3], &sci)) {
            std::fprintf(stderr, "check_bdf_font: cannot read %s or %s\n", argv[2], argv[3]);
            return 2;
        }
        failure = compare_bdf_ink(bdf, sci);
    } else {
        sci_font original;
        if (!read_sci(argv[2], &original) || !read_sci(argv[3], &sci)) {
            std::fprintf(stderr, "check_bdf_font: cannot read %s or %s\n", argv[2], argv[3]);
            return 2;
        }
        failure = compare_trimmed_sci(original, sci);
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "check_bdf_font: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
