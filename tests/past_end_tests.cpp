// The warning for glyphs that reach past the end of the font file, through
// the real program: the count for each way a glyph can reach past the end,
// none for a font that ends exactly where its last glyph does, and the run
// otherwise as before (status 0, temp.wfn written).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/test_support.h"

namespace {

// Glyph 127 last in the file: 9 pixels wide, so 2 bytes a row, 3 rows.
byte_vector whole_font() {
    sci_font_builder font;
    font.glyphs['A'] = {5, 2, {0xF8, 0x88}};
    font.glyphs[127] = {9, 3, {0x81, 0x80, 0x42, 0x00, 0x24, 0x80}};
    return font.build();
}

byte_vector cut_by(std::size_t bytes) {
    byte_vector font = whole_font();
    font.resize(font.size() - bytes);
    return font;
}

// The offsets of these codes set to point at the file position at.
byte_vector pointing(std::initializer_list<int> codes, std::size_t at) {
    byte_vector font = whole_font();
    for (int code : codes) {
        put_le16(font, sci_offsets_at + 2 * static_cast<std::size_t>(code),
                 static_cast<std::uint16_t>(at - 2));
    }
    return font;
}

// The file stops inside the offsets table, after the entries of codes 0 to 9,
// which all point at the empty glyph at position 2 (header bytes 2 and 3).
byte_vector table_cut_after_ten() {
    byte_vector font = whole_font();
    font.resize(sci_offsets_at + 2 * 10);
    for (std::size_t code = 0; code < 10; ++code) {
        put_le16(font, sci_offsets_at + 2 * code, 0);
    }
    return font;
}

} // namespace

TEST(past_end, the_warning_counts_each_glyph_that_reaches_past_the_end) {
    struct past_end_case {
        const char* name;
        byte_vector font;
        std::string warning; // empty: none
    };
    std::size_t end = whole_font().size();
    const past_end_case cases[] = {
        {"the last row byte is the last byte of the file", whole_font(), ""},
        {"the last row byte cut off", cut_by(1),
         "glymmer: warning: font.001: 1 of the 128 glyphs reaches past the end of the file\n"},
        {"all rows of the last glyph cut off", cut_by(6), past_end_warning("font.001", 1)},
        {"its height byte cut off", cut_by(7), past_end_warning("font.001", 1)},
        {"both size bytes cut off", cut_by(8), past_end_warning("font.001", 1)},
        {"an offset to the last two bytes", pointing({'B'}, end - 2),
         past_end_warning("font.001", 1)},
        {"an offset to the end", pointing({'B'}, end), past_end_warning("font.001", 1)},
        {"an offset past the end", pointing({'B'}, end + 300), past_end_warning("font.001", 1)},
        {"two offsets past the end", pointing({'B', 'z'}, end + 1),
         past_end_warning("font.001", 2)},
        {"the table cut after ten entries", table_cut_after_ten(),
         past_end_warning("font.001", 118)},
    };
    for (const past_end_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", c.font);
        program_result run = run_glymmer_binary(dir.path(), {"font.001"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, c.warning + headless_notice);
        EXPECT_TRUE(file_exists(dir / "temp.wfn"));
    }
}
