// The font sheet shown in this process on the headless screen: its rows with
// the 8x8 shapes when no font loads, the row distance from the probe letters,
// the stop at the bottom, and the upper-cased title.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/wgt_font.h"
#include "sheet/font_sheet.h"
#include "sheet_support.h"
#include "support/test_support.h"
#include "textgfx/display.h"

namespace {

model_glyph rom_glyph(int code) {
    model_glyph glyph;
    glyph.width = 8;
    glyph.height = 8;
    glyph.rows.assign(rom_font_8x8 + code * 8, rom_font_8x8 + code * 8 + 8);
    return glyph;
}

// Shows the sheet for argument in dir with the font of its temp.wfn, or
// with no font where there is none.
byte_vector show_sheet_in(const temp_dir& dir, std::string& argument) {
    return run_headless_in(dir.path(), [&] {
        int font_file = open("temp.wfn", O_RDONLY | O_CLOEXEC);
        show_font_sheet(font_file, argument.data());
        if (font_file >= 0) {
            close(font_file);
        }
    });
}

// A WGT font file holding the model's glyphs, records in code order.
byte_vector build_wgt_file(const model_font& font) {
    byte_vector bytes(wgt_first_record_at, 0);
    std::memcpy(bytes.data(), wgt_magic, wgt_magic_length);
    std::vector<std::uint16_t> table;
    for (const model_glyph& glyph : font) {
        table.push_back(static_cast<std::uint16_t>(bytes.size()));
        std::size_t at = bytes.size();
        put_le16(bytes, at, static_cast<std::uint16_t>(glyph.width));
        put_le16(bytes, at + 2, static_cast<std::uint16_t>(glyph.height));
        if (glyph.width > 0 && glyph.height > 0) {
            bytes.insert(bytes.end(), glyph.rows.begin(), glyph.rows.end());
        }
    }
    std::size_t table_at = bytes.size();
    put_le16(bytes, wgt_table_offset_at, static_cast<std::uint16_t>(table_at));
    for (std::size_t code = 0; code < table.size(); ++code) {
        put_le16(bytes, table_at + 2 * code, table[code]);
    }
    return bytes;
}

// A glyph whose every row is filled with one byte pattern that varies by code
// and row, so a glyph drawn in the wrong place or with the wrong rows shows.
model_glyph patterned_glyph(int code, int width, int height) {
    model_glyph glyph;
    glyph.width = width;
    glyph.height = height;
    int row_bytes = (width + 7) / 8;
    for (int at = 0; at < row_bytes * height; ++at) {
        glyph.rows.push_back(static_cast<std::uint8_t>(((code * 37 + at * 11) & 0xFF) | 0x80));
    }
    return glyph;
}

bool ink_at(const byte_vector& frame, int x, int y) {
    return frame.at(static_cast<std::size_t>(y * model_width + x)) != 0;
}

bool any_ink_from_row(const byte_vector& frame, int first_row) {
    for (int y = first_row; y < model_height; ++y) {
        for (int x = 0; x < model_width; ++x) {
            if (ink_at(frame, x, y)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(font_sheet, without_a_font_lays_out_the_8x8_shapes_in_four_rows) {
    // Every shape is 8 wide, so each glyph stands 9 pixels after the one
    // before, the row distance is 8 + 2, and the rows break where x reaches
    // 300. Code 0 only moves the pen from 1 to 2.
    struct glyph_row {
        int first_code;
        int last_code;
        int first_x;
        int y;
    };
    const glyph_row rows[] = {
        {1, 34, 2, 20},
        {35, 68, 0, 30},
        {69, 102, 0, 40},
        {103, 127, 0, 50},
    };
    ASSERT_GT(count_ink(rom_glyph('A').rows), 0u) << "the 8x8 shapes are blank";

    byte_vector want = blank_model_frame();
    std::string title = "This is FONT.001.";
    for (std::size_t at = 0; at < title.size(); ++at) {
        paint_model_glyph(want, rom_glyph(title[at]), 1 + 8 * static_cast<int>(at), 1);
    }
    for (const glyph_row& row : rows) {
        for (int code = row.first_code; code <= row.last_code; ++code) {
            paint_model_glyph(want, rom_glyph(code), row.first_x + 9 * (code - row.first_code),
                              row.y);
        }
    }

    temp_dir dir; // no temp.wfn in it, so no font loads
    std::string argument = "font.001";
    byte_vector got = show_sheet_in(dir, argument);
    ASSERT_FALSE(got.empty()) << "the sheet never entered graphics mode";
    EXPECT_EQ(first_difference(got, want), "");
}

TEST(font_sheet, upper_cases_only_the_ascii_letters_of_the_argument) {
    struct upper_case {
        const char* argument;
        const char* title_name;
    };
    const upper_case cases[] = {
        {"font.001", "FONT.001"},
        {"../Fonts/Mixed_case.Fnt", "../FONTS/MIXED_CASE.FNT"},
        // The neighbours of a..z and A..Z in ASCII stay as they are.
        {"`az{@AZ[", "`AZ{@AZ["},
        {"\xe9t\xe9.\xff", "\xe9T\xe9.\xff"},
        {"", ""},
    };
    for (const upper_case& c : cases) {
        SCOPED_TRACE(c.argument);
        temp_dir dir;
        std::string argument = c.argument;
        show_sheet_in(dir, argument);
        EXPECT_EQ(argument, c.title_name);
    }
}

TEST(font_sheet, steps_each_glyph_by_its_own_width_plus_one) {
    // Widths from 0 to 12 (two-byte rows among them) and heights from 4 to 8,
    // one of 30.
    // Code 0 has a wide glyph of its own, yet its empty string draws nothing
    // and moves the pen by 1 alone.
    model_font font;
    for (int code = 0; code < 128; ++code) {
        int width = code % 17 == 3 ? 12 : code % 11;
        font[code] = patterned_glyph(code, width, 4 + code % 5);
    }
    font[0] = patterned_glyph(0, 5, 8);
    font[1] = patterned_glyph(1, 3, 8);
    font[1].rows.assign(8, 0x80); // only the leftmost column inked
    // Taller than every probe letter, so it must not set the row distance.
    font['~'] = patterned_glyph('~', 6, 30);

    temp_dir dir;
    write_file(dir / "temp.wfn", build_wgt_file(font));
    std::string argument = "abc";
    byte_vector got = show_sheet_in(dir, argument);
    ASSERT_FALSE(got.empty()) << "the sheet never entered graphics mode";

    EXPECT_FALSE(ink_at(got, 1, 20)) << "code 0 was drawn";
    EXPECT_TRUE(ink_at(got, 2, 20)) << "code 1 does not stand at x = 2";
    byte_vector want = model_sheet(font, "This is ABC.");
    EXPECT_GT(count_ink(want), 1000u);
    EXPECT_EQ(first_difference(got, want), "");
}

TEST(font_sheet, stops_when_the_next_row_would_begin_at_y_190) {
    // All glyphs 8 wide, so the first row ends after code 34. The probe letter
    // 'Z' (never drawn in the first row) sets the row distance alone.
    struct tall_probe {
        int probe_height;
        bool second_row_drawn; // at y = 20 + probe_height + 2
    };
    const tall_probe cases[] = {
        {167, true}, // the second row begins at y = 189, its top row on screen
        {168, false},
        {400, false},
    };
    for (const tall_probe& c : cases) {
        SCOPED_TRACE("probe height " + std::to_string(c.probe_height));
        model_font font;
        for (int code = 0; code < 128; ++code) {
            font[code] = patterned_glyph(code, 8, 8);
        }
        font['Z'] = patterned_glyph('Z', 8, c.probe_height);

        temp_dir dir;
        write_file(dir / "temp.wfn", build_wgt_file(font));
        std::string argument = "tall";
        byte_vector got = show_sheet_in(dir, argument);
        ASSERT_FALSE(got.empty()) << "the sheet never entered graphics mode";

        // The first row spans y = 20 to 27; anything lower is a later row.
        EXPECT_EQ(any_ink_from_row(got, 28), c.second_row_drawn);
        EXPECT_TRUE(ink_at(got, 299, 20)) << "code 34 does not end the first row";
        EXPECT_EQ(first_difference(got, model_sheet(font, "This is TALL.")), "");
    }
}

// Between this run's conversion and its sheet, another run in the same
// directory may rename its own temp.wfn over this one, or a clean-up may
// remove it; the sheet still shows the font this run converted.
TEST(font_sheet, shows_the_font_this_run_converted_whatever_became_of_temp_wfn) {
    struct interference_case {
        const char* name;
        bool replaced; // else removed
    };
    const interference_case cases[] = {{"replaced by another run's font", true},
                                       {"removed", false}};
    sci_font_builder own;
    model_font other;
    for (int code = 0; code < 128; ++code) {
        int width = code % 11 + 2;
        own.glyphs[static_cast<std::size_t>(code)] = {
            width, 9, stepped_bytes(9 * static_cast<std::size_t>((width + 7) / 8), code, 5)};
        other[static_cast<std::size_t>(code)] = patterned_glyph(code, 7, 12);
    }
    byte_vector own_bytes = own.build();
    std::string problem;
    model_font own_model = read_sci_model(own_bytes, problem);
    ASSERT_EQ(problem, "");
    const byte_vector wanted = model_sheet(own_model, sheet_title("own.fnt"));
    ASSERT_NE(wanted, model_sheet(other, sheet_title("own.fnt")));

    for (const interference_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "own.fnt", own_bytes);
        write_file(dir / "other.wfn", build_wgt_file(other));
        std::string argument = "own.fnt";
        byte_vector frame = run_headless_in(dir.path(), [&] {
            sci_font font;
            ASSERT_EQ(check_sci_font("own.fnt", &font), sci_font_ok);
            wgt_write_result converted = convert_sci_font(font);
            ASSERT_EQ(converted.status, wgt_write_ok);
            if (c.replaced) {
                std::filesystem::rename(dir / "other.wfn", dir / "temp.wfn");
            } else {
                std::filesystem::remove(dir / "temp.wfn");
            }
            show_font_sheet(converted.font_file, argument.data());
            close(converted.font_file);
        });
        EXPECT_TRUE(frame == wanted) << "the sheet shows another font";
    }
}
