// The end-to-end BDF test's judge of fonts that other programs made.
//
//   check_bdf_font ink BDF SCI [PAGE]   SCI holds all the ink of BDF's glyphs
//                                       of codes 0 to 255, placed by the rules;
//                                       with PAGE, BDF's characters at the
//                                       codes that code page gives them
//   check_bdf_font ink-at SCI CODE      SCI's glyph of CODE (0x82) has ink
//   check_bdf_font trimmed ORIGINAL COPY  COPY has every advance and pixel of
//                                       ORIGINAL, only blank bottom rows gone
//
// Exit status 0 when the check holds, 1 with the reason when not, 2 on a
// wrong command line or a file that does not read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bdf/bdf_read.h"
#include "common/code_page.h"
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

bool read_bdf(const char* path, const code_page* page, bdf_font* font) {
    std::vector<std::uint8_t> bytes;
    bdf_read_error error{0, {}};
    if (!read_bytes(path, &bytes)) {
        return false;
    }
    if (!read_bdf_font(reinterpret_cast<const char*>(bytes.data()), bytes.size(), font, &error,
                       page)) {
        std::fprintf(stderr, "%s:%d: %s\n", path, error.line, error.message.c_str());
        return false;
    }
    return true;
}

bool has_ink(const sci_font& font, int code) {
    const sci_font_glyph& glyph = font.glyphs[code];
    std::size_t size = static_cast<std::size_t>(row_bytes_for_width(glyph.width)) *
                       static_cast<std::size_t>(glyph.height);
    for (std::size_t at = 0; at < size; ++at) {
        if (glyph.rows_at + at < font.rows.size() && font.rows[glyph.rows_at + at] != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "ink-at") == 0) {
        sci_font sci;
        long code = std::strtol(argv[3], nullptr, 0);
        if (!read_sci(argv[2], &sci) || code < 0 || code >= sci.char_count) {
            std::fprintf(stderr, "check_bdf_font: %s has no code %s\n", argv[2], argv[3]);
            return 1;
        }
        if (!has_ink(sci, static_cast<int>(code))) {
            std::fprintf(stderr, "check_bdf_font: code %s of %s has no ink\n", argv[3], argv[2]);
            return 1;
        }
        return 0;
    }
    bool ink = argc >= 2 && std::strcmp(argv[1], "ink") == 0;
    if (!(ink && (argc == 4 || argc == 5)) &&
        !(argc == 4 && std::strcmp(argv[1], "trimmed") == 0)) {
        std::fprintf(stderr, "usage: check_bdf_font ink BDF SCI [PAGE] | trimmed ORIGINAL COPY\n");
        return 2;
    }
    code_page page;
    std::string error;
    if (argc == 5 && !load_code_page(argv[4], &page, &error)) {
        std::fprintf(stderr, "check_bdf_font: %s\n", error.c_str());
        return 2;
    }
    std::string failure;
    sci_font sci;
    if (ink) {
        bdf_font bdf;
        if (!read_bdf(argv[2], argc == 5 ? &page : nullptr, &bdf) || !read_sci(argv[3], &sci)) {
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
