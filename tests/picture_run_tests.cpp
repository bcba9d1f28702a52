// The chart and the text proof through the real (static) program: each PNG
// read back with libpng and compared pixel for pixel with the picture drawn
// in this process, the notes on standard error, the statuses, the options
// that clash, the headless run, and code pages other than CP437, which the
// static program loads through glibc's iconv modules at run time.
#include <gtest/gtest.h>

#include <string>

#include "chart/font_chart.h"
#include "common/code_page.h"
#include "convert/sci_font.h"
#include "png/png_writer.h"
#include "proof/text_proof.h"
#include "support/png_decode.h"
#include "support/test_support.h"
#include "textgfx/display/vga_palette.h"

namespace fs = std::filesystem;

namespace {

// A font of `count` characters, each code c (from 33 up) c % 7 + 1 pixels
// wide and 5 high with rows that differ from code to code; code 32 blank and
// 3 wide. Line height 6.
byte_vector built_font(int count) {
    // Eight header bytes come before the offsets: the marker 0x87 at position 0, the count at 4
    // and 5 with its low byte first, and the line height at 6. A count of 256 is stored as 0, 1,
    // so the low byte alone would read as no characters.
    byte_vector bytes = {0x87,
                         0,
                         0,
                         0,
                         static_cast<std::uint8_t>(count & 0xFF),
                         static_cast<std::uint8_t>(count >> 8),
                         6,
                         0};
    // Room for one two-byte offset per code, to be filled in below. The glyphs are appended behind
    // it, so the table must have its full size first: with 128 codes the first glyph lands at 8 +
    // 256 = 264.
    bytes.resize(8 + 2 * static_cast<std::size_t>(count));
    for (int code = 0; code < count; ++code) {
        // Offsets count from file position 2, not from the start. The size is taken before the
        // glyph is appended, so it is where this glyph will begin: position 264 is stored as 262,
        // bytes 6 and 1.
        std::size_t at = bytes.size() - 2;
        bytes[8 + 2 * code] = static_cast<std::uint8_t>(at & 0xFF);
        bytes[9 + 2 * code] = static_cast<std::uint8_t>(at >> 8);
        // Widths run from 1 to 7, so a row always fits in one byte; 'A' (65) gets 65 % 7 + 1 = 3.
        // Codes below 32 are 0 by 0 but still get their two size bytes, so that each offset points
        // at a glyph of its own.
        int width = code == 32 ? 3 : code > 32 ? code % 7 + 1 : 0;
        int height = code > 32 ? 5 : 0;
        bytes.push_back(static_cast<std::uint8_t>(width));
        bytes.push_back(static_cast<std::uint8_t>(height));
        for (int row = 0; row < height; ++row) {
            // The cast keeps the low byte, and 0x80 sets the leftmost pixel so that no row is
            // blank. For 'A', row 0 is 65 * 37 = 2405, low byte 0x65, stored as 0xE5; row 1 is
            // 0xCA.
            bytes.push_back(static_cast<std::uint8_t>((code * 37 + row * 101) | 0x80));
        }
    }
    return bytes;
}

// Compares colours, not palette indices, so it does not matter how the PNG stores its pixels. The
// ASSERTs leave only this helper: after a failure the calling test goes on with its next step.
void expect_png_shows(const byte_vector& file, const canvas& picture, const std::string& name) {
    decoded_png decoded = decode_png(file);
    ASSERT_TRUE(decoded.ok) << name;
    ASSERT_EQ(decoded.width, picture.width) << name;
    ASSERT_EQ(decoded.height, picture.height) << name;
    byte_vector rgb;
    for (std::uint8_t index : picture.pixels) {
        rgb_color color = vga_palette_color(index);
        rgb.insert(rgb.end(), {color.red, color.green, color.blue});
    }
    // A plain comparison inside EXPECT_TRUE, so that a mismatch prints the case's name instead of
    // the bytes of both pictures.
    EXPECT_TRUE(decoded.rgb == rgb) << name << ": the PNG shows another picture";
}

// A font that cannot be read fails the test here but is still returned, so a picture mismatch that
// follows may only be a consequence of it.
sci_font font_value(const byte_vector& bytes) {
    sci_font font;
    EXPECT_EQ(read_sci_font(bytes.data(), bytes.size(), &font), sci_read_ok);
    return font;
}

// Draws what the program should have drawn, from the same font bytes, page name and text, but with
// the code page loaded in the test process. A width of 0 stands for a run without --width. Only
// the picture is used; the tests check the notes on the program's standard error.
canvas expected_proof(const byte_vector& font, const char* page_name, const std::u32string& text,
                      int width) {
    code_page page;
    std::string error;
    EXPECT_TRUE(load_code_page(page_name, &page, &error));
    return set_text_proof(font_value(font), page, std::vector<char32_t>(text.begin(), text.end()),
                          width)
        .picture;
}

// This folder lies beside the source tree and may be absent, so a test must check that its files
// exist and skip itself if they do not.
fs::path shared_path(const std::string& relative) {
    return source_dir() / ".." / "shared" / relative;
}

} // namespace

TEST(picture_runs, the_chart_png_of_fonts_of_any_count) {
    struct chart_case {
        const char* name;
        int count;
    };
    // The first entry spells out its type because the loop deduces the list's element type from
    // it; the bare braces after it could not tell. A count of 1 leaves only code 0, an empty
    // glyph, and 256 is the largest count a font may have.
    for (chart_case c : {chart_case{"one", 1}, {"128", 128}, {"200", 200}, {"256", 256}}) {
        temp_dir dir;
        byte_vector font = built_font(c.count);
        write_file(dir / "font.001", font);
        program_result run =
            run_glymmer_binary(dir.path(), {"--chart", "--png", "c.png", "font.001"});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, glymmer_banner) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        // A run without --chart writes temp.wfn by default; asking for a chart must not leave that
        // file as well.
        EXPECT_FALSE(file_exists(dir / "temp.wfn")) << c.name;
        expect_png_shows(read_file(dir / "c.png"), draw_font_chart(font_value(font), "font.001"),
                         c.name);
    }
}

TEST(picture_runs, the_chart_of_real_fonts_and_of_a_games_font) {
    fs::path font_605 = shared_path("games/kq4-tbor-extracted/font.605");
    fs::path game = shared_path("games/betrayed-alliance");
    if (!file_exists(font_605) || !fs::is_directory(game)) {
        GTEST_SKIP() << "no games beside the project";
    }
    temp_dir dir;
    program_result run = run_glymmer_binary(dir.path(), {"--chart", "--png=-", font_605.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // With the picture on standard output the banner goes to standard error.
    EXPECT_EQ(run.err, glymmer_banner);
    expect_png_shows(byte_vector(run.out.begin(), run.out.end()),
                     draw_font_chart(font_value(read_file(font_605)), font_605.string()), "605");

    // The game's font 6 (226 characters) from its archive, named as typed.
    std::string typed = (game / "FONT.6").string();
    run = run_glymmer_binary(dir.path(), {"--png", "c.png", "--chart", typed});
    EXPECT_EQ(run.status, 0) << run.err;
    byte_vector png = read_file(dir / "c.png");
    decoded_png decoded = decode_png(png);
    ASSERT_TRUE(decoded.ok);
    sci_font font;
    // The font is taken out of the archive by a second run, so that the expected chart can be
    // drawn from its plain bytes. If this fails there is no f6 to read, hence the ASSERT on its
    // status.
    run = run_glymmer_binary(dir.path(), {"--extract", "f6", typed});
    ASSERT_EQ(run.status, 0) << run.err;
    byte_vector bytes = read_file(dir / "f6");
    // The shift binds tighter than the or, so this is the count from the header, low byte first.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 226);
    expect_png_shows(png, draw_font_chart(font_value(bytes), typed), "font 6");
}

TEST(picture_runs, the_text_png_its_notes_and_its_status) {
    temp_dir dir;
    byte_vector font_128 = built_font(128);
    byte_vector font_256 = built_font(256);
    write_file(dir / "f128", font_128);
    write_file(dir / "f256", font_256);
    // The file ends with a line end, which the expected text of its case leaves out: it closes the
    // second line and starts no third.
    write_file(dir / "lines.txt", {'a', 'b', ' ', 'c', 'd', '\n', 'e', 'f', '\n'});
    struct text_case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        // A reference, so both fonts must be declared before the table and outlive it.
        const byte_vector& font;
        const char* page;
        std::u32string text;
        int width;
        int status;
        std::string err;
    };
    // The built font's widths decide the wrapping. 'Hello' is 3 + 4 + 4 + 4 + 7 = 22 pixels and
    // fits in 24, but with the space (3) and 'world' (18) it would take 43, so the line breaks
    // between the words. At width 8 the word itself must break, which is noted yet keeps status 0.
    // A character without a glyph or outside the page gives status 1. Columns count characters,
    // not bytes.
    const text_case cases[] = {
        {"a text",
         {"--text", "Hello, world", "f128"},
         "",
         font_128,
         "CP437",
         U"Hello, world",
         0,
         0,
         ""},
        {"wrapped",
         {"--width", "24", "--text=Hello world", "f128"},
         "",
         font_128,
         "CP437",
         U"Hello world",
         24,
         0,
         ""},
        {"a word broken",
         {"--width", "8", "--text", "Hello", "f128"},
         "",
         font_128,
         "CP437",
         U"Hello",
         8,
         0,
         "glymmer: text:1:1: the word 'Hello' (22 pixels) is wider than --width 8 and is broken "
         "where it must be\n"},
        {"past the font's codes",
         {"--text", "ab\n c\u00e9", "f128"},
         "",
         font_128,
         "CP437",
         U"ab\n c\u00e9",
         0,
         1,
         "glymmer: text:2:3: U+00E9 (code 130 in CP437) has no glyph: the font has 128 "
         "characters\n"},
        {"not in the page",
         {"--text", "a\u0153", "f256"},
         "",
         font_256,
         "CP437",
         U"a\u0153",
         0,
         1,
         "glymmer: text:1:2: U+0153 is not in code page CP437\n"},
        {"CP850 in the static program",
         {"--encoding", "CP850", "--text", "\u00f8\u00c1", "f256"},
         "",
         font_256,
         "CP850",
         U"\u00f8\u00c1",
         0,
         0,
         ""},
        {"CP866",
         {"--encoding=CP866", "--text", "\u0416", "f256"},
         "",
         font_256,
         "CP866",
         U"\u0416",
         0,
         0,
         ""},
        {"a file",
         {"--text-file", "lines.txt", "f128"},
         "",
         font_128,
         "CP437",
         U"ab cd\nef",
         0,
         0,
         ""},
        {"standard input",
         {"--text-file", "-", "f128"},
         "x\xc3\xa9",
         font_128,
         "CP437",
         U"x\u00e9",
         0,
         1,
         "glymmer: standard input:1:2: U+00E9 (code 130 in CP437) has no glyph: the font has 128 "
         "characters\n"},
    };
    for (const text_case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--png", "t.png"});
        // The cases share one folder, so the last picture goes first; otherwise a run that wrote
        // nothing could be judged by the PNG of the case before it.
        fs::remove(dir / "t.png");
        program_result run = run_glymmer_binary(dir.path(), args, c.input);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, glymmer_banner) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        // Checked for the cases of status 1 too: a character that cannot be shown is reported, but
        // the picture is still written.
        expect_png_shows(read_file(dir / "t.png"), expected_proof(c.font, c.page, c.text, c.width),
                         c.name);
    }
}

TEST(picture_runs, what_cannot_be_shown_is_refused_with_its_status) {
    temp_dir dir;
    write_file(dir / "f128", built_font(128));
    write_file(dir / "bad.txt", {'o', 'k', '\n', 'a', 0xC3, 'b'});
    write_file(dir / "nofont", {1, 2, 3, 4, 5, 6, 7, 8});
    byte_vector zero = built_font(1);
    // The high count byte of a one-character font is already 0, so clearing the low one makes the
    // count 0 while the marker stays valid.
    zero[4] = 0;
    write_file(dir / "zero", zero);
    // Mistakes in the options end with this hint. Unknown or unsuitable code pages also give
    // status 2 but come without it, and files that cannot be used give status 1, so those messages
    // are written out in full below.
    auto refusal = [](const std::string& problem) {
        return "glymmer: " + problem + "\nTry 'glymmer --help' for more information.\n";
    };
    struct refused_case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const refused_case cases[] = {
        {{"--encoding", "NO-SUCH-PAGE", "--text", "a", "f128"},
         2,
         "glymmer: unknown code page 'NO-SUCH-PAGE' (iconv --list names them)\n"},
        {{"--encoding", "UTF-8", "--text", "a", "f128"},
         2,
         "glymmer: 'UTF-8' is no code page of one byte a character\n"},
        {{"--text-file", "bad.txt", "f128"}, 1, "glymmer: bad.txt:2:2: invalid UTF-8\n"},
        {{"--text-file", "none.txt", "f128"}, 1, "glymmer: none.txt: No such file or directory\n"},
        {{"--chart", "nofont"},
         1,
         "glymmer: nofont: not a valid SCI font: it does not begin with the marker 0x87\n"},
        {{"--chart", "zero"},
         1,
         "glymmer: zero: a font of 0 characters; an SCI font has 1 to 256\n"},
        {{"--chart", "missing"}, 1, "glymmer: missing: No such file or directory\n"},
        {{"--width", "0", "--text", "a", "f128"},
         2,
         refusal("--width takes a number of pixels from 1 to 16384, not '0'")},
        {{"--width", "16385", "--text", "a", "f128"},
         2,
         refusal("--width takes a number of pixels from 1 to 16384, not '16385'")},
        {{"--width", "12px", "--text", "a", "f128"},
         2,
         refusal("--width takes a number of pixels from 1 to 16384, not '12px'")},
        {{"--width", "10", "f128"}, 2, refusal("--width is for --text and --text-file")},
        {{"--encoding", "CP850", "--chart", "f128"},
         2,
         refusal("--encoding is for --text, --text-file, --bdf and --from-bdf")},
        {{"--chart", "--text", "a", "f128"},
         2,
         refusal("--chart and --text cannot be used together")},
        {{"--text", "a", "--text-file", "-", "f128"},
         2,
         refusal("--text and --text-file cannot be used together")},
        {{"--chart", "--chart", "f128"}, 2, refusal("--chart is given twice")},
        {{"--chart", "--wfn", "x.wfn", "f128"},
         2,
         refusal("--wfn is for the sheet; it cannot be used with --chart")},
        {{"--chart", "--bdf", "x.bdf", "f128"},
         2,
         refusal("--chart and --bdf cannot be used together")},
        {{"--text-file", "-", "--list", "."},
         2,
         refusal("--text-file and --list cannot be used together")},
        {{"--chart=yes", "f128"}, 2, refusal("unknown option '--chart=yes'")},
    };
    for (const refused_case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--png", "out.png"});
        program_result run = run_glymmer_binary(dir.path(), args);
        // Names the case by its first two arguments, so every entry in the table needs at least
        // two.
        std::string name = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_EQ(run.err, c.err) << name;
        // A refused run must leave nothing behind. The folder is shared, so a file left by one
        // case would fail the later ones as well.
        EXPECT_FALSE(file_exists(dir / "out.png")) << name;
        EXPECT_FALSE(file_exists(dir / "temp.wfn")) << name;
    }
}

// The picture never goes over the font or the text it was made from.
TEST(picture_runs, the_png_never_writes_over_its_font_or_text) {
    temp_dir dir;
    byte_vector font = built_font(128);
    write_file(dir / "f128", font);
    write_file(dir / "lines.txt", {'h', 'i'});
    program_result run =
        run_glymmer_binary(dir.path(), {"--text-file", "lines.txt", "--png", "lines.txt", "f128"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "glymmer: cannot write lines.txt: it is the text\n");
    // Reading the file back shows that the refusal came before anything was written to it. The
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(read_file(dir / "lines.txt"), (byte_vector{'h', 'i'}));
    run = run_glymmer_binary(dir.path(), {"--chart", "--png", "f128", "f128"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "glymmer: cannot write f128: it is the input font\n");
    EXPECT_EQ(read_file(dir / "f128"), font);
}

TEST(picture_runs, headless_runs_the_whole_way_to_the_key) {
    temp_dir dir;
    write_file(dir / "f128", built_font(128));
    for (std::vector<std::string> args : {std::vector<std::string>{"--chart", "f128"},
                                          {"--screen", "headless", "--chart", "f128"},
                                          {"--text", "abc", "f128"},
                                          {"--screen=headless", "--text", "a\u00e9", "f128"}}) {
        // The "k" on standard input is the key that ends the run.
        program_result run = run_glymmer_binary(dir.path(), args, "k");
        // In CP437 the e with an acute accent is code 130, past the 128 characters of this font,
        // so that run goes through to the key but ends with status 1.
        bool missing = args.back() == "f128" && args[args.size() - 2] == "a\u00e9";
        EXPECT_EQ(run.status, missing ? 1 : 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.out, glymmer_banner) << args[0];
        EXPECT_FALSE(file_exists(dir / "temp.wfn")) << args[0];
    }
    // A run that waits for its key waits: killed at the timeout.
    program_result waiting = run_glymmer_binary_input_open(dir.path(), {"--chart", "f128"}, 2);
    // The same arguments gave status 0 above once a key came, so any other status here means the
    // run did not finish normally without one.
    EXPECT_NE(waiting.status, 0);
}

// The PNG writer takes frames of any size: odd widths, one pixel, many
// colours.
TEST(picture_runs, any_frame_becomes_its_png) {
    struct frame_case {
        const char* name;
        int width;
        int height;
        int colors;
    };
    // Here the writer is called directly, without the program. Widths such as 13 and 37 matter
    // because PNG rows are padded to whole bytes when a pixel takes fewer than eight bits.
    for (frame_case c : {frame_case{"one pixel", 1, 1, 1},
                         {"two colours, odd width", 13, 3, 2},
                         {"four", 320, 7, 4},
                         {"sixteen", 37, 200, 16},
                         {"all", 300, 201, 256}}) {
        canvas picture = make_canvas(c.width, c.height, 0);
        for (std::size_t at = 0; at < picture.pixels.size(); ++at) {
            // The remainder is taken first and then spread over the palette, so even few colours
            // use high indices: four colours give 0, 64, 128 and 192. At position 6 that is (42 +
            // 1) % 4 = 3, times 64 = 192. The largest result is 255, so the cast loses nothing.
            picture.pixels[at] =
                static_cast<std::uint8_t>((at * 7 + at / 5) % c.colors * (256 / c.colors));
        }
        expect_png_shows(encode_png(view_of(picture), 1), picture, c.name);
    }
}
