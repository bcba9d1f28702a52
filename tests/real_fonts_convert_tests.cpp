// Real SCI fonts through the real program. temp.wfn is read back here from
// the WGT layout, with every offset checked, and compared glyph by glyph with
// the SCI file read from its own layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct glyph_bits {
    int width = 0;
    int height = 0;
    byte_vector rows;

    bool operator==(const glyph_bits&) const = default;
};

int row_bytes_of(int width) {
    return (width + 7) / 8;
}

// The glyph of a code as the SCI file holds it: at (offset + 2) mod 65,536,
// with every byte past the end of the file taken as zero.
glyph_bits read_sci_glyph(const byte_vector& sci, int code) {
    auto byte_at = [&sci](std::size_t at) -> std::uint8_t { return at < sci.size() ? sci[at] : 0; };
    std::size_t offset_at = sci_offsets_at + 2 * static_cast<std::size_t>(code);
    std::size_t offset = byte_at(offset_at) | (byte_at(offset_at + 1) << 8);
    std::size_t position = (offset + 2) % 65536;
    glyph_bits glyph;
    glyph.width = byte_at(position);
    glyph.height = byte_at(position + 1);
    if (glyph.width > 0 && glyph.height > 0) {
        std::size_t count = static_cast<std::size_t>(row_bytes_of(glyph.width) * glyph.height);
        for (std::size_t at = 0; at < count; ++at) {
            glyph.rows.push_back(byte_at(position + 2 + at));
        }
    }
    return glyph;
}

// The size of the WGT file for this SCI file: header, records and table.
std::size_t converted_size(const byte_vector& sci) {
    std::size_t size = 17 + 256;
    for (int code = 0; code < 128; ++code) {
        size += 4 + read_sci_glyph(sci, code).rows.size();
    }
    return size;
}

// Reads a WGT font file back; an empty string when it holds together, else
// what is wrong with it.
std::string read_wgt_glyphs(const byte_vector& wfn, std::vector<glyph_bits>& glyphs) {
    if (wfn.size() < 17 + 256) {
        return "shorter than header and table";
    }
    if (std::string(wfn.begin(), wfn.begin() + 15) != "WGT Font File  ") {
        return "wrong magic";
    }
    std::size_t table_offset = get_le16(wfn, 15);
    if (table_offset + 256 != wfn.size()) {
        return "table_offset " + std::to_string(table_offset) + " does not end the file";
    }
    std::size_t expected_at = 17; // the records follow each other in code order
    glyphs.clear();
    for (int code = 0; code < 128; ++code) {
        std::size_t at = get_le16(wfn, table_offset + 2 * static_cast<std::size_t>(code));
        if (at != expected_at || at + 4 > table_offset) {
            return "record of code " + std::to_string(code) + " misplaced";
        }
        glyph_bits glyph;
        glyph.width = get_le16(wfn, at);
        glyph.height = get_le16(wfn, at + 2);
        std::size_t count = glyph.width > 0 && glyph.height > 0
                                ? static_cast<std::size_t>(row_bytes_of(glyph.width) * glyph.height)
                                : 0;
        if (at + 4 + count > table_offset) {
            return "rows of code " + std::to_string(code) + " run into the table";
        }
        glyph.rows.assign(wfn.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          wfn.begin() + static_cast<std::ptrdiff_t>(at + 4 + count));
        glyphs.push_back(glyph);
        expected_at = at + 4 + count;
    }
    if (expected_at != table_offset) {
        return "bytes between the last record and the table";
    }
    return "";
}

void expect_same_glyphs(const byte_vector& wfn, const byte_vector& sci) {
    std::vector<glyph_bits> glyphs;
    std::string fault = read_wgt_glyphs(wfn, glyphs);
    ASSERT_EQ(fault, "");
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(glyphs[static_cast<std::size_t>(code)], read_sci_glyph(sci, code))
            << "code " << code;
    }
}

const byte_vector earlier_wfn = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

} // namespace

TEST(real_fonts, every_valid_font_converts_glyph_for_glyph) {
    std::vector<fs::path> fonts = shared_fonts("valid");
    if (fonts.empty()) {
        GTEST_SKIP() << "no real fonts beside the project";
    }
    for (const fs::path& font : fonts) {
        SCOPED_TRACE(font.filename().string());
        temp_dir dir;
        program_result run = run_glymmer_binary(dir.path(), {fs::absolute(font).string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, headless_notice);
        expect_same_glyphs(read_file(dir / "temp.wfn"), read_file(font));
    }
}

// Damaged fonts point at garbage: each run either writes a file that agrees
// with the SCI file and warns of the glyphs past its end, or, when that file
// would be too large for the format, refuses and keeps the earlier temp.wfn.
TEST(real_fonts, every_damaged_font_converts_or_is_refused_cleanly) {
    std::vector<fs::path> fonts = shared_fonts("damaged");
    if (fonts.empty()) {
        GTEST_SKIP() << "no damaged fonts beside the project";
    }
    for (const fs::path& font : fonts) {
        SCOPED_TRACE(font.filename().string());
        byte_vector sci = read_file(font);
        bool fits = converted_size(sci) <= 65532;
        temp_dir dir;
        write_file(dir / "temp.wfn", earlier_wfn);

        program_result run = run_glymmer_binary(dir.path(), {fs::absolute(font).string()});

        EXPECT_EQ(run.out, glymmer_banner);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            left.push_back(entry.path().filename());
        }
        EXPECT_EQ(left, std::vector<fs::path>{"temp.wfn"});
        if (fits) {
            // Every damaged font that converts reaches past its end somewhere,
            // and the run says by how many glyphs.
            EXPECT_GT(glyphs_past_end(sci), 0);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, headless_sheet_stderr(fs::absolute(font).string(), sci));
            expect_same_glyphs(read_file(dir / "temp.wfn"), sci);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind("glymmer: temp.wfn", 0), 0u) << run.err;
            EXPECT_EQ(read_file(dir / "temp.wfn"), earlier_wfn);
        }
    }
}
