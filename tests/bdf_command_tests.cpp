// The BDF actions through the real program: real fonts out and back byte for
// byte, damaged BDF fonts refused with their line, nothing written on a
// failure, and the sheet's word on fonts it cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bdf_support.h"

namespace {

namespace fs = std::filesystem;

// Joins two sources: the shared valid fonts and the files of one extracted game. Either may add
// nothing on a machine without those files, so callers check for an empty list and skip before
// they run anything.
std::vector<fs::path> real_fonts() {
    std::vector<fs::path> fonts = shared_fonts("valid");
    fs::path game = source_dir() / ".." / "shared" / "games" / "kq4-tbor-extracted";
    // The overload with an error code matters: when the folder is missing, the iterator equals the
    // end iterator and the loop adds nothing, where the plain overload would throw and fail the
    // test instead of letting it skip.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(game, error)) {
        // Searching backwards from position 0 can match only at the start of the name, so font.605
        // is taken while oldfont.605 or a resource of another kind is passed over.
        if (entry.path().filename().string().rfind("font.", 0) == 0) {
            fonts.push_back(entry.path());
        }
    }
    return fonts;
}

// Names of everything in the directory, sorted because directory order is unspecified and the
// tests compare against fixed lists. Comparing the whole list, not just looking for one file, is
// what reveals a temporary left behind. Expected lists must therefore be written in byte order,
// such as back before font.bdf.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Two runs per font in a fresh directory: the first writes font.bdf, the second reads that file
// and writes back, which must equal the original. An empty standard error on both runs also shows
// that nothing was reported as lost on the way.
TEST(bdf_commands, every_real_font_goes_out_as_bdf_and_back_byte_for_byte) {
    std::vector<fs::path> fonts = real_fonts();
    if (fonts.empty()) {
        GTEST_SKIP() << "no real fonts beside the project";
    }
    // Remembers across the loop whether a font with the full 256 characters took part, so that a
    // set of purely 128-character fonts cannot pass as full coverage.
    bool saw_256 = false;
    for (const fs::path& font : fonts) {
        SCOPED_TRACE(font.string());
        temp_dir dir;
        program_result out = run_glymmer_binary(dir.path(), {"--bdf", "font.bdf", font.string()});
        // An assertion that ends the test, since without font.bdf the second run would fail for a
        // reason that says nothing about reading BDF.
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, glymmer_banner);
        EXPECT_EQ(out.err, "");
        program_result back = run_glymmer_binary(dir.path(), {"--from-bdf", "font.bdf", "back"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.err, "");
        byte_vector original = read_file(font);
        EXPECT_EQ(read_file(dir / "back"), original);
        // The count comes from the original file's header, two bytes with the low one first, so
        // 0x00 0x01 there reads as 256. Once true, the flag stays true for the fonts that follow.
        saw_256 = saw_256 || get_le16(original, sci_count_at) == 256;
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"back", "font.bdf"}));
    }
    // The skip above covers an empty list alone: when some fonts are found but none has 256
    // characters, the test fails here.
    EXPECT_TRUE(saw_256) << "the game's 256-character font was not among them";
}

// A small BDF font that reads, with its lines numbered for the cases below.
const std::vector<std::string> good_bdf = {
    "STARTFONT 2.1",                                           // 1
    "FONT -test-a-Medium-R-Normal--4-40-72-72-P-30-ISO8859-1", // 2
    "SIZE 4 72 72",                                            // 3
    "FONTBOUNDINGBOX 3 3 0 0",                                 // 4
    "STARTPROPERTIES 2",                                       // 5
    "FONT_ASCENT 3",                                           // 6
    "FONT_DESCENT 0",                                          // 7
    "ENDPROPERTIES",                                           // 8
    "CHARS 2",                                                 // 9
    "STARTCHAR a",                                             // 10
    "ENCODING 65",                                             // 11
    "SWIDTH 750 0",                                            // 12
    "DWIDTH 3 0",                                              // 13
    "BBX 3 2 0 0",                                             // 14
    "BITMAP",                                                  // 15
    "A0",                                                      // 16
    "40",                                                      // 17
    "ENDCHAR",                                                 // 18
    "STARTCHAR b",                                             // 19
    "ENCODING 66",                                             // 20
    "SWIDTH 750 0",                                            // 21
    "DWIDTH 3 0",                                              // 22
    "BBX 3 2 0 1",                                             // 23
    "BITMAP",                                                  // 24
    "E0",                                                      // 25
    "E0",                                                      // 26
    "ENDCHAR",                                                 // 27
    "ENDFONT",                                                 // 28
};

// The good font with line `line` replaced by `with`, which may hold several
// lines or none.
std::string edited_bdf(int line, const std::string& with) {
    std::string text;
    for (int at = 1; at <= static_cast<int>(good_bdf.size()); ++at) {
        if (at != line) {
            text += good_bdf[static_cast<std::size_t>(at - 1)] + "\n";
        } else if (!with.empty()) {
            text += with + "\n";
        }
    }
    return text;
}

struct damaged_case {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

TEST(bdf_commands, a_damaged_bdf_gets_one_message_with_its_line_and_no_file) {
    // The keyword and its space make 8 bytes, so the line has 4108, past the limit of 4096 that
    // the message names.
    std::string long_comment = "COMMENT " + std::string(4100, 'x');
    const damaged_case cases[] = {
        {"no STARTFONT", edited_bdf(1, "STARTFONT"), 1, "a BDF font begins with STARTFONT 2.1"},
        {"another version", edited_bdf(1, "STARTFONT 3.0"), 1,
         "a BDF font begins with STARTFONT 2.1"},
        {"SIZE short of a value", edited_bdf(3, "SIZE 4 72"), 3, "SIZE takes 3 values"},
        {"CHARS with a value too many", edited_bdf(9, "CHARS 2 3"), 9, "CHARS takes 1 value"},
        {"a box too wide", edited_bdf(4, "FONTBOUNDINGBOX 5000 3 0 0"), 4,
         "FONTBOUNDINGBOX width 5000 is outside 0 to 4096"},
        {"a number with letters", edited_bdf(4, "FONTBOUNDINGBOX 3 3x 0 0"), 4,
         "FONTBOUNDINGBOX height is not a whole number: '3x'"},
        {"a number of eleven digits", edited_bdf(11, "ENCODING 12345678901"), 11,
         "ENCODING code is not a whole number: '12345678901'"},
        {"a code past 32 bits", edited_bdf(11, "ENCODING 2147483648"), 11,
         "ENCODING code 2147483648 is outside -1 to 2147483647"},
        {"an unquoted string property", edited_bdf(7, "FOUNDRY test"), 7,
         "property FOUNDRY has no number or quoted string as its value"},
        {"fewer properties than counted", edited_bdf(5, "STARTPROPERTIES 3"), 8,
         "ENDPROPERTIES after 2 properties; STARTPROPERTIES said 3"},
        {"a line height that is no number", edited_bdf(6, "FONT_ASCENT \"3\""), 6,
         "FONT_ASCENT value is not a whole number: '\"3\"'"},
        {"CHARS before FONT", edited_bdf(2, ""), 8, "CHARS comes before FONT"},
        {"an unknown keyword", edited_bdf(3, "SIZES 4 72 72"), 3,
         "'SIZES' is no keyword of a BDF font's header"},
        {"fewer glyphs than CHARS", edited_bdf(9, "CHARS 3"), 28, "CHARS said 3 glyphs; 2 came"},
        {"more glyphs than CHARS", edited_bdf(9, "CHARS 1"), 19,
         "more glyphs than the 1 that CHARS said"},
        {"a row too short", edited_bdf(16, "A"), 16,
         "a row of 1 hex digits where BBX width 3 wants 2"},
        {"a row too long", edited_bdf(16, "A000"), 16,
         "a row of 4 hex digits where BBX width 3 wants 2"},
        {"a row that is not hex", edited_bdf(17, "4G"), 17, "'G' in a row of hex digits"},
        {"a row missing", edited_bdf(17, ""), 17,
         "a row of 7 hex digits where BBX width 3 wants 2"},
        {"a row too many", edited_bdf(17, "40\n40"), 18,
         "ENDCHAR is due after the 2 rows that BBX gives"},
        {"a BBX too wide", edited_bdf(14, "BBX 4097 2 0 0"), 14,
         "BBX width 4097 is outside 0 to 4096"},
        {"BBX given twice", edited_bdf(14, "BBX 3 2 0 0\nBBX 3 2 0 0"), 15, "BBX is given twice"},
        {"no ENCODING", edited_bdf(11, ""), 14, "BITMAP comes before ENCODING"},
        {"two glyphs of one code", edited_bdf(20, "ENCODING 65"), 19,
         "code 65 has a glyph already, at line 10"},
        {"a line too long", edited_bdf(12, long_comment), 12, "a line longer than 4096 bytes"},
        {"a NUL byte", edited_bdf(12, std::string("SWIDTH 750 0\0", 13)), 12,
         "a NUL byte in a line of text"},
        {"cut before ENDFONT", edited_bdf(28, ""), 28, "the file ends where ENDFONT is due"},
        {"cut inside a bitmap", edited_bdf(26, "").substr(0, edited_bdf(26, "").find("E0\n") + 3),
         26, "the file ends inside a BITMAP"},
        {"text after ENDFONT", edited_bdf(28, "ENDFONT\nSTARTCHAR c"), 29, "text after ENDFONT"},
        // What a message quotes of the file reaches the terminal as text,
        // never as a control sequence of its own or a broken character.
        {"a keyword that sets the terminal's title", edited_bdf(3, "\x1b]0;done\x07"), 3,
         "'\\x1B]0;done\\x07' is no keyword of a BDF font's header"},
        {"a control byte in a row", edited_bdf(17, "4\x1b"), 17, "'\\x1B' in a row of hex digits"},
        {"a byte past ASCII in a row", edited_bdf(17, "4\xC3"), 17,
         "'\\xC3' in a row of hex digits"},
        {"a number with a hidden character", edited_bdf(4, "FONTBOUNDINGBOX 3 3\xE2\x80\x8B 0 0"),
         4, "FONTBOUNDINGBOX height is not a whole number: '3\\xE2\\x80\\x8B'"},
        {"a property name that clears the screen", edited_bdf(7, "FOUNDRY\x1b[2J test"), 7,
         "property FOUNDRY\\x1B[2J has no number or quoted string as its value"},
        {"a glyph keyword that clears the screen", edited_bdf(12, "\x1b[2J 750 0"), 12,
         "'\\x1B[2J' is no keyword of a glyph"},
        {"text where a glyph is due", edited_bdf(19, "\x1b[1A"), 19,
         "STARTCHAR or ENDFONT is due, not '\\x1B[1A'"},
    };
    // The good font itself must pass, or every case below proves nothing.
    {
        temp_dir dir;
        std::string text = edited_bdf(0, "");
        write_file(dir / "in.bdf", byte_vector(text.begin(), text.end()));
        program_result good = run_glymmer_binary(dir.path(), {"--from-bdf", "in.bdf", "out"});
        ASSERT_EQ(good.status, 0) << good.err;
        // The output must appear here under the same arguments, so that its absence in the cases
        // below can be put down to the damage.
        ASSERT_TRUE(file_exists(dir / "out"));
    }
    for (const damaged_case& test : cases) {
        SCOPED_TRACE(test.name);
        temp_dir dir;
        write_file(dir / "in.bdf", byte_vector(test.text.begin(), test.text.end()));
        program_result run = run_glymmer_binary(dir.path(), {"--from-bdf", "in.bdf", "out"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, glymmer_banner);
        // Compared in full, so a second message, a missing newline or a raw control byte fails the
        // case as surely as a wrong line number.
        EXPECT_EQ(run.err,
                  "glymmer: in.bdf:" + std::to_string(test.line) + ": " + test.message + "\n");
        // Only the input may remain: neither the named output nor a temporary, even when the
        // damage comes at the very end of the text, after both glyphs have been read.
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"in.bdf"});
    }
}

// A font that cannot be held, and one that does not read, leave an earlier
// file as it was; a font that can replaces it.
TEST(bdf_commands, an_earlier_file_stays_as_it_was_on_any_failure) {
    // One directory serves all the runs. The loop writes both files anew for each case, so an
    // outcome does not depend on the case before it.
    temp_dir dir;
    // Five bytes end before a font's character count is complete, so no successful conversion
    // could write this same content, and the last check can tell a replaced file from a kept one.
    byte_vector earlier = {0x87, 0x00, 1, 2, 3};
    struct failing_case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"a cell SCI cannot hold", bdf_text_of(1, 0, {{65, 300, 1, 1, 0, 0, {"80"}}}),
         "glymmer: in.bdf: cannot be an SCI font: cells over the 255 by 255 pixels an SCI glyph "
         "can have, in codes 0x41 (A)\n"},
        {"a damaged font", "STARTFONT 2.1\n",
         "glymmer: in.bdf:2: the file ends where CHARS is due\n"},
    };
    for (const failing_case& test : cases) {
        SCOPED_TRACE(test.name);
        write_file(dir / "font.001", earlier);
        write_file(dir / "in.bdf", byte_vector(test.text.begin(), test.text.end()));
        // The option's value is joined by an equals sign here, and the run after the loop puts the
        // output name before the option, so both spellings and both orders are exercised.
        program_result run = run_glymmer_binary(dir.path(), {"--from-bdf=in.bdf", "font.001"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, test.message);
        EXPECT_EQ(read_file(dir / "font.001"), earlier);
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"font.001", "in.bdf"}));
    }
    // The same glyph as in the first failing case with a width of 1 instead of 300, which leaves
    // the cell size as the one difference between refusal and success.
    std::string good = bdf_text_of(1, 0, {{65, 1, 1, 1, 0, 0, {"80"}}});
    write_file(dir / "in.bdf", byte_vector(good.begin(), good.end()));
    program_result run = run_glymmer_binary(dir.path(), {"font.001", "--from-bdf", "in.bdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file(dir / "font.001"), earlier);
}

// Leaving a glyph out or enlarging the line is reported but is no failure: the status stays 0 and
// the font is written.
TEST(bdf_commands, what_is_left_out_is_named_on_standard_error) {
    temp_dir dir;
    // Code 65 fits and draws no remark. Code 8364 is 0x20AC, over 255, so it is left out. Code 66
    // has one row that starts 2 above the baseline, so its top is at 3 where the ascent is 2: the
    // line grows by 1, from 2 to 3 pixels.
    std::string text = bdf_text_of(
        2, 0,
        {{65, 1, 1, 1, 0, 0, {"80"}}, {8364, 1, 1, 1, 0, 0, {"80"}}, {66, 1, 1, 1, 0, 2, {"80"}}});
    write_file(dir / "in.bdf", byte_vector(text.begin(), text.end()));
    program_result run = run_glymmer_binary(dir.path(), {"--from-bdf", "in.bdf", "out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "glymmer: in.bdf: 1 glyph of codes over 255 left out: 0x20AC\n"
                       "glymmer: in.bdf: the line's top raised by 1 pixel above FONT_ASCENT, for "
                       "the ink of 1 glyph above it (codes 0x42 (B)); the line is 3 pixels high\n");
    EXPECT_TRUE(file_exists(dir / "out"));
}

TEST(bdf_commands, a_font_the_sheet_cannot_show_is_told_which_options_take_it) {
    // The first two counts are valid SCI fonts that the sheet cannot show, so the message points
    // to other options. A count of 300 is over the SCI limit itself, and naming options that would
    // refuse it too would mislead.
    struct count_case {
        int count;
        const char* second_line; // on standard error, or "" for none
    } cases[] = {
        {256, "glymmer: font.605 has 256 characters; --chart shows fonts of 1 to 256, and --text, "
              "--bdf, --extract and --list take them\n"},
        {226, "glymmer: font.605 has 226 characters; --chart shows fonts of 1 to 256, and --text, "
              "--bdf, --extract and --list take them\n"},
        {300, "glymmer: font.605: a font of 300 characters; an SCI font has 1 to 256\n"},
    };
    for (const count_case& test : cases) {
        SCOPED_TRACE(test.count);
        temp_dir dir;
        // The glyphs are all alike, one pixel each, so the character count is what decides the
        // outcome.
        write_file(dir / "font.605",
                   sci_file_of(8, std::vector<sci_glyph>(static_cast<std::size_t>(test.count),
                                                         sci_glyph{1, 1, {0x80}})));
        program_result sheet = run_glymmer_binary(dir.path(), {"font.605"});
        EXPECT_EQ(sheet.status, 1);
        // Standard output carries the same short line for all three counts; the particular reason
        // goes to standard error. Wrapping the banner in a string lets the plus join it to the
        // literal.
        EXPECT_EQ(sheet.out, std::string(glymmer_banner) +
                                 "Wrong font type (only 128-char fonts supported)\n");
        EXPECT_EQ(sheet.err, test.second_line);
        program_result bdf = run_glymmer_binary(dir.path(), {"--bdf", "out.bdf", "font.605"});
        // Up to 256 characters the font that the sheet has just refused must still go out as BDF.
        // Above that, the export gives the same reason as the sheet and leaves no file.
        if (test.count <= 256) {
            EXPECT_EQ(bdf.status, 0) << bdf.err;
            EXPECT_TRUE(file_exists(dir / "out.bdf"));
        } else {
            EXPECT_EQ(bdf.status, 1);
            EXPECT_EQ(bdf.err,
                      "glymmer: font.605: a font of 300 characters; an SCI font has 1 to 256\n");
            EXPECT_FALSE(file_exists(dir / "out.bdf"));
        }
    }
}

// Three failures in turn share one directory and one output name: a file that does not exist, one
// without the marker, and one cut in its header. The listing at the end covers all three, since an
// out.bdf from any of them would still be there.
TEST(bdf_commands, a_font_that_does_not_open_or_is_none_writes_no_bdf) {
    temp_dir dir;
    write_file(dir / "text.txt", byte_vector{'h', 'e', 'l', 'l', 'o'});
    program_result missing = run_glymmer_binary(dir.path(), {"--bdf", "out.bdf", "nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "glymmer: nothing: No such file or directory\n");
    program_result none = run_glymmer_binary(dir.path(), {"--bdf", "out.bdf", "text.txt"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "glymmer: text.txt: not a valid SCI font: it does not begin with the marker 0x87\n");
    // The marker is right, but the fifth byte is just the low half of the character count and its
    // high half is absent, so 0x80 must not be taken for 128.
    write_file(dir / "cut.fon", byte_vector{0x87, 0x00, 0x00, 0x00, 0x80});
    program_result cut = run_glymmer_binary(dir.path(), {"--bdf", "out.bdf", "cut.fon"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "glymmer: cut.fon: too short to hold its character count\n");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"cut.fon", "text.txt"}));
}

} // namespace

// Every real font through the code pages of the games and their
// translations: out as BDF named by characters, and back byte for byte.
TEST(bdf_commands, every_real_font_goes_out_and_back_through_any_code_page) {
    // The helpers in the unnamed namespace above can be called here because that namespace belongs
    // to this same source file.
    std::vector<fs::path> fonts = real_fonts();
    if (fonts.empty()) {
        GTEST_SKIP() << "no real fonts beside the project";
    }
    for (const char* page : {"CP437", "CP866", "CP1252"}) {
        for (const fs::path& font : fonts) {
            SCOPED_TRACE(std::string(page) + " " + font.string());
            temp_dir dir;
            // The code page turns codes into characters on the way out and characters into codes
            // on the way back. Both runs must therefore name the same page, or a glyph could
            // return under another code.
            program_result out = run_glymmer_binary(
                dir.path(), {"--encoding", page, "--bdf", "font.bdf", font.string()});
            ASSERT_EQ(out.status, 0) << out.err;
            EXPECT_EQ(out.err, "");
            // The encoding option comes last here and first in the run before, so the result must
            // not depend on where it stands.
            program_result back = run_glymmer_binary(
                dir.path(), {"--from-bdf", "font.bdf", "back", "--encoding", page});
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(back.err, "");
            EXPECT_EQ(read_file(dir / "back"), read_file(font));
        }
    }
}

TEST(bdf_commands, bits_that_a_bdf_cannot_hold_are_named_when_it_is_written) {
    temp_dir dir;
    // The glyphs not set below stay empty and have no bits to lose, so they must not appear in the
    // warning.
    std::vector<sci_glyph> glyphs(128);
    // 0xF8 is 11111000: exactly the five pixels of the width and three clear padding bits. This
    // glyph shows that a full row draws no warning.
    glyphs[0x41] = {5, 1, {0xF8}};
    // The first row, 0x88, is 10001000 and fits in five pixels. The second, 0x8B, is 10001011,
    // whose last two bits lie past the width, and that one row is enough for the glyph to be
    // named.
    glyphs[0x7F] = {5, 2, {0x88, 0x8B}}; // bits in the padding of its second row
    write_file(dir / "font.009", sci_file_of(2, glyphs));
    program_result run = run_glymmer_binary(dir.path(), {"--bdf", "font.bdf", "font.009"});
    // A warning and not a failure: the visible pixels are all kept, so the BDF is still written.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "glymmer: warning: font.009: glyphs 0x7F have bits set past their width, "
                       "which a BDF font cannot hold: the BDF leaves them out\n");
    EXPECT_TRUE(file_exists(dir / "font.bdf"));
}

TEST(bdf_commands, a_code_page_is_refused_where_it_means_nothing_or_is_none) {
    // Status 2 marks a command line that is refused, as against the 1 that the tests above expect
    // for a font that fails. The message holds just the beginning of what standard error must say.
    struct refusal_case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const refusal_case cases[] = {
        {{"--encoding", "NO-SUCH-PAGE", "--bdf", "f.bdf", "font.000"},
         2,
         "glymmer: --encoding: unknown code page 'NO-SUCH-PAGE'"},
        {{"--encoding", "UTF-8", "--from-bdf", "f.bdf", "font.000"},
         2,
         "glymmer: --encoding: 'UTF-8' is no code page of one byte a character"},
        {{"--encoding", "CP437", "--list", "."},
         2,
         "glymmer: --encoding is for --text, --text-file, --bdf and --from-bdf"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.message);
        // The directory is empty, so none of the named inputs exists. A message about the
        // encoding, not about a missing file, shows that the options are checked first.
        temp_dir dir;
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        // A match at position 0 pins the start of the output and leaves the rest free, so text
        // that follows the message does not fail the case.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});
    }
}
