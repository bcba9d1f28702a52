// The options through the real program: every spelling of -h, --help,
// --version and --png, the near spellings that stay font paths, and the PNG
// file, read back with libpng (not the program's encoder) and compared with
// the headless frame; a --png run never waits for a key, and a failed write
// keeps an earlier file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sheet_support.h"
#include "support/png_decode.h"
#include "support/test_support.h"
#include "textgfx/display/vga_palette.h"

namespace fs = std::filesystem;

namespace {

const std::string usage_text = glymmer_usage;
const std::string usage_out = glymmer_banner + usage_text;
const std::string version_out = std::string("glymmer ") + GLYMMER_VERSION + "\n";

// What a command line that cannot be carried out gives on stderr.
std::string refusal(const std::string& problem) {
    return "glymmer: " + problem + "\nTry 'glymmer --help' for more information.\n";
}

// What an earlier run left in the PNG's place: a file that begins as a PNG
// does, which a run may replace.
const byte_vector earlier_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                 'e',  'a', 'r', 'l', 'i',  'e',  'r',  0xFF};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Glyphs with values that differ in every row, so a sheet with a wrong pixel
// anywhere differs from the headless frame.
byte_vector test_font() {
    sci_font_builder font;
    font.glyphs['A'] = {5, 3, {0xF8, 0x88, 0xA8}};
    font.glyphs['g'] = {9, 2, {0xC3, 0x80, 0x3C, 0x00}};
    font.glyphs[127] = {3, 4, {0xE0, 0xA0, 0x40, 0x20}};
    return font.build();
}

// The test font with its last glyph's rows cut off by the end of the file.
byte_vector cut_font() {
    byte_vector bytes = test_font();
    bytes.resize(bytes.size() - 2);
    return bytes;
}

// The frame as RGB, in the colours the PNG must hold.
byte_vector frame_in_rgb(const byte_vector& frame) {
    byte_vector rgb;
    for (std::uint8_t index : frame) {
        rgb_color colour = vga_palette_color(index);
        rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
    return rgb;
}

// What `glymmer --help` prints, taken once from the program itself: the
// cases compare every other way of asking with it, and the test of the help
// checks what it says.
const std::string& program_help() {
    static const std::string help = [] {
        temp_dir dir;
        return run_glymmer_binary(dir.path(), {"--help"}).out;
    }();
    return help;
}

// Stands in a case's expected output for the help, which is not copied here.
const std::string the_help = "(the help)";

// An option as the help lists it: its long name and whether a value follows.
struct listed_option {
    std::string name;
    bool takes_value;
};

// The options that the help lists: each line that starts with two spaces and
// a dash, by its last name before the description ("-h, --help" is --help),
// and a value where a word in capitals follows the name. A line that shows
// another way to use an option listed already adds nothing.
std::vector<listed_option> options_listed_in(const std::string& help) {
    std::vector<listed_option> listed;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        std::istringstream words(line);
        std::string word;
        listed_option option;
        while (words >> word && word[0] == '-') {
            option.name = word.back() == ',' ? word.substr(0, word.size() - 1) : word;
        }
        option.takes_value = !word.empty() && std::isupper(static_cast<unsigned char>(word[0])) &&
                             std::all_of(word.begin(), word.end(), [](char c) {
                                 return std::isupper(static_cast<unsigned char>(c)) != 0;
                             });
        bool again = std::any_of(listed.begin(), listed.end(), [&](const listed_option& entry) {
            return entry.name == option.name;
        });
        if (!again) {
            listed.push_back(option);
        }
    }
    return listed;
}

// The frame that a headless run on this font, named font.001, leaves.
byte_vector headless_frame(const byte_vector& font) {
    temp_dir source;
    write_file(source / "font", font);
    temp_dir dir;
    int status = -1;
    byte_vector frame = run_program_on_copy(dir, source / "font", "font.001", status);
    EXPECT_EQ(status, 0);
    return frame;
}

} // namespace

// Runs that end before the conversion: the texts, the usage errors, and
// spellings near the options, which are refused rather than taken for fonts.
TEST(options, each_spelling_gives_its_text_status_and_files) {
    struct option_case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const option_case cases[] = {
        {"-h", {"-h"}, the_help, "", 0},
        {"--help", {"--help"}, the_help, "", 0},
        {"--help before a font", {"--help", "font.001"}, the_help, "", 0},
        {"--help after a font", {"font.001", "--help"}, the_help, "", 0},
        {"-h though a file has that name", {"-h", "-h"}, the_help, "", 0},
        {"--version", {"--version"}, version_out, "", 0},
        {"--version before a font", {"--version", "font.001"}, version_out, "", 0},
        {"--version after a font", {"font.001", "--version"}, version_out, "", 0},
        {"--png alone", {"--png"}, glymmer_banner, refusal("option '--png' needs a file"), 2},
        {"--png without a font", {"--png", "sheet.png"}, usage_out, "", 2},
        {"--png= without a font", {"--png=sheet.png"}, usage_out, "", 2},
        {"--png= with no name",
         {"--png=", "font.001"},
         glymmer_banner,
         refusal("option '--png' needs a file"),
         2},
        {"--png with an empty name",
         {"--png", "", "font.001"},
         glymmer_banner,
         refusal("option '--png' needs a file"),
         2},
        {"-H", {"-H"}, glymmer_banner, refusal("unknown option '-H'"), 2},
        {"-help", {"-help"}, glymmer_banner, refusal("unknown option '-help'"), 2},
        {"--HELP", {"--HELP"}, glymmer_banner, refusal("unknown option '--HELP'"), 2},
        {"-v", {"-v", "font.001"}, glymmer_banner, refusal("unknown option '-v'"), 2},
        {"--vers", {"--vers"}, glymmer_banner, refusal("unknown option '--vers'"), 2},
        {"--PNG",
         {"--PNG", "x.png", "font.001"},
         glymmer_banner,
         refusal("unknown option '--PNG'"),
         2},
        {"--png:x",
         {"--png:x", "font.001"},
         glymmer_banner,
         refusal("unknown option '--png:x'"),
         2},
        {"--version= takes no value",
         {"--version=1"},
         glymmer_banner,
         refusal("unknown option '--version=1'"),
         2},
        {"an unknown option after the font",
         {"font.001", "--bogus"},
         glymmer_banner,
         refusal("unknown option '--bogus'"),
         2},
        {"--png twice",
         {"--png", "a.png", "--png=b.png", "font.001"},
         glymmer_banner,
         refusal("--png is given twice"),
         2},
        {"two actions",
         {"--extract", "a.fnt", "--bdf", "a.bdf", "font.001"},
         glymmer_banner,
         refusal("--extract and --bdf cannot be used together"),
         2},
        {"no such screen",
         {"--screen", "tv", "font.001"},
         glymmer_banner,
         refusal("--screen takes window, terminal or headless, not 'tv'"),
         2},
        {"--png with --screen",
         {"--png", "a.png", "--screen=window", "font.001"},
         glymmer_banner,
         refusal("--png and --screen cannot be used together"),
         2},
        {"--png with an action",
         {"--bdf", "a.bdf", "--png", "a.png", "font.001"},
         glymmer_banner,
         refusal("--png is for the sheet; it cannot be used with --bdf"),
         2},
        {"--list takes no font",
         {"--list", ".", "font.001"},
         glymmer_banner,
         refusal("extra operand 'font.001'"),
         2},
        {"--scale without --png",
         {"--scale", "2", "font.001"},
         glymmer_banner,
         refusal("--scale is for the PNG picture; it needs --png"),
         2},
        {"--scale with an action",
         {"--bdf", "a.bdf", "--scale=2", "font.001"},
         glymmer_banner,
         refusal("--scale is for the PNG picture; it needs --png"),
         2},
        {"--scale 0",
         {"--png", "a.png", "--scale", "0", "font.001"},
         glymmer_banner,
         refusal("--scale takes a whole number from 1 to 16, not '0'"),
         2},
        {"--scale 17",
         {"--png", "a.png", "--scale=17", "font.001"},
         glymmer_banner,
         refusal("--scale takes a whole number from 1 to 16, not '17'"),
         2},
        {"--scale of a negative number",
         {"--png", "a.png", "--scale", "-2", "font.001"},
         glymmer_banner,
         refusal("--scale takes a whole number from 1 to 16, not '-2'"),
         2},
        {"--scale of no number",
         {"--png", "a.png", "--scale", "2x", "font.001"},
         glymmer_banner,
         refusal("--scale takes a whole number from 1 to 16, not '2x'"),
         2},
        {"--scale of a huge number",
         {"--png", "a.png", "--scale", "99999999999999999999", "font.001"},
         glymmer_banner,
         refusal("--scale takes a whole number from 1 to 16, not '99999999999999999999'"),
         2},
        {"--scale twice",
         {"--png", "a.png", "--scale", "2", "--scale", "3", "font.001"},
         glymmer_banner,
         refusal("--scale is given twice"),
         2},
        {"-? still asks for the usage", {"-?", "--help"}, usage_out, "", 0},
        {"-? after a font", {"font.001", "-?"}, usage_out, "", 0},
        {"-- then nothing", {"--"}, usage_out, "", 2},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", test_font());
        write_file(dir / "-h", test_font());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out == the_help ? program_help() : c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"-h", "font.001"}));
    }
}

// The help is the banner, the usage and a list of the options: every option
// the program takes, each with its value where it takes one, and no other;
// each option listed is one that the program takes, also with its value
// after '='.
TEST(options, the_help_lists_the_options_that_the_program_takes) {
    const std::string& help = program_help();
    ASSERT_EQ(help.compare(0, usage_out.size(), usage_out), 0) << help;
    ASSERT_EQ(help.back(), '\n');
    const std::vector<listed_option> taken = {
        {"--help", false},     {"--version", false}, {"--png", true},      {"--scale", true},
        {"--wfn", true},       {"--screen", true},   {"--list", true},     {"--extract", true},
        {"--bdf", true},       {"--from-bdf", true}, {"--chart", false},   {"--text", true},
        {"--text-file", true}, {"--width", true},    {"--encoding", true}, {"--", false},
    };
    std::vector<listed_option> listed = options_listed_in(help.substr(usage_out.size()));
    ASSERT_EQ(listed.size(), taken.size()) << help;
    for (const listed_option& option : taken) {
        SCOPED_TRACE(option.name);
        auto found = std::find_if(listed.begin(), listed.end(), [&](const listed_option& entry) {
            return entry.name == option.name;
        });
        ASSERT_NE(found, listed.end()) << help;
        EXPECT_EQ(found->takes_value, option.takes_value);
    }
    for (const listed_option& option : listed) {
        std::vector<std::vector<std::string>> spellings = {{option.name}};
        if (option.takes_value) {
            spellings = {{option.name, "x"}, {option.name + "=x"}};
        }
        for (const std::vector<std::string>& args : spellings) {
            SCOPED_TRACE(args[0]);
            temp_dir dir;
            program_result run = run_glymmer_binary(dir.path(), args);
            EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << run.err;
        }
    }
}

// A font named like an option is reached after "--" or as ./-name, and an
// operand after the first is ignored, as it always was.
TEST(options, fonts_named_like_options_and_later_operands) {
    const std::vector<std::vector<std::string>> cases = {
        {"--", "-h"},
        {"./-h"},
        {"-h", "--"}, // -h comes first: the help
        {"font.001", "other.001"},
        {"font.001", "--", "--help"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
        temp_dir dir;
        write_file(dir / "font.001", test_font());
        write_file(dir / "-h", test_font());
        program_result run = run_glymmer_binary(dir.path(), args);
        EXPECT_EQ(run.status, 0);
        if (args[0] == "-h") {
            EXPECT_EQ(run.out, program_help());
            continue;
        }
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, headless_notice);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"-h", "font.001", "temp.wfn"}));
    }
}

// Standard input stays open and silent, so a run that waited for a key would
// be killed at the time limit instead of ending by itself.
TEST(options, png_writes_the_headless_frame_without_waiting) {
    struct png_case {
        const char* name;
        std::vector<std::string> args;
        std::string png; // where the picture lands, in the run's directory
        byte_vector font;
    };
    const png_case cases[] = {
        {"--png FILE FONT", {"--png", "sheet.png", "font.001"}, "sheet.png", test_font()},
        {"--png=FILE FONT", {"--png=sheet.png", "font.001"}, "sheet.png", test_font()},
        {"FILE in a folder", {"--png", "out/sheet.png", "font.001"}, "out/sheet.png", test_font()},
        {"FILE over an earlier one", {"--png=old.png", "font.001"}, "old.png", test_font()},
        {"FILE named like an option", {"--png", "--help", "font.001"}, "--help", test_font()},
        {"--png after the font", {"font.001", "--png", "sheet.png"}, "sheet.png", test_font()},
        {"--png= after the font", {"font.001", "--png=sheet.png"}, "sheet.png", test_font()},
        {"a font cut short", {"--png=sheet.png", "font.001"}, "sheet.png", cut_font()},
    };
    for (const png_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", c.font);
        fs::create_directory(dir / "out");
        write_file(dir / "old.png", earlier_png);
        program_result run = run_glymmer_binary_input_open(dir.path(), c.args, 15);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, glymmer_banner);
        // No headless notice: the sheet went where the user asked.
        EXPECT_EQ(run.err, past_end_warning("font.001", glyphs_past_end(c.font)));
        EXPECT_TRUE(file_exists(dir / "temp.wfn"));

        decoded_png png = decode_png(read_file(dir / c.png));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 320);
        EXPECT_EQ(png.height, 200);
        byte_vector expected = frame_in_rgb(headless_frame(c.font));
        ASSERT_EQ(expected.size(), 320u * 200u * 3u);
        EXPECT_TRUE(png.rgb == expected) << "the picture differs from the headless frame";
        std::set<std::string> names = {"font.001", "old.png", "out", "temp.wfn"};
        if (c.png.find('/') == std::string::npos) {
            names.insert(c.png);
        }
        EXPECT_EQ(names_in(dir.path()), names);
    }
}

// With --scale every pixel of the headless frame is an N x N block.
TEST(options, png_scale_makes_each_pixel_a_block) {
    struct scale_case {
        const char* name;
        std::vector<std::string> args;
        int scale;
    };
    const scale_case cases[] = {
        {"--scale 1", {"--png", "sheet.png", "--scale", "1", "font.001"}, 1},
        {"--scale 3", {"--png", "sheet.png", "--scale", "3", "font.001"}, 3},
        {"--scale=16 before --png", {"--scale=16", "font.001", "--png=sheet.png"}, 16},
    };
    byte_vector frame = headless_frame(test_font());
    ASSERT_EQ(frame.size(), 320u * 200u);
    for (const scale_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", test_font());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, glymmer_banner);
        decoded_png png = decode_png(read_file(dir / "sheet.png"));
        ASSERT_TRUE(png.ok);
        ASSERT_EQ(png.width, 320 * c.scale);
        ASSERT_EQ(png.height, 200 * c.scale);
        byte_vector blocks;
        for (int y = 0; y < png.height; ++y) {
            for (int x = 0; x < png.width; ++x) {
                blocks.push_back(frame[static_cast<std::size_t>(y / c.scale) * 320 +
                                       static_cast<std::size_t>(x / c.scale)]);
            }
        }
        EXPECT_TRUE(png.rgb == frame_in_rgb(blocks)) << "the picture differs from the blocks";
    }
}

// After a failed check, or a write that the file system refuses, an earlier
// FILE keeps its bytes, nothing is left beside it, and one line says why.
TEST(options, png_not_written_keeps_an_earlier_file) {
    // Glyphs of noise: the sheet shows each once and the title's letters
    // again, at bit offsets that do not repeat, so its picture packs to more
    // bytes than temp.wfn holds. The room lies between the two sizes, as the
    // run without a limit below finds them.
    byte_vector font = noisy_font(5);
    long long room = 0;
    {
        temp_dir dir;
        write_file(dir / "font.001", font);
        program_result run = run_glymmer_binary(dir.path(), {"--png=sheet.png", "font.001"});
        ASSERT_EQ(run.status, 0) << run.err;
        auto converted = static_cast<long long>(read_file(dir / "temp.wfn").size());
        auto picture = static_cast<long long>(read_file(dir / "sheet.png").size());
        // The limit holds for each file on its own; the messages, a line or
        // two, fit well below it.
        room = (converted + picture) / 2;
        ASSERT_LT(converted, room);
        ASSERT_GT(picture, room);
    }
    struct failure_case {
        const char* name;
        std::string file;     // the --png argument
        std::string font;     // the font argument
        std::string out;      // after the banner
        std::string err_part; // in the one line on standard error, or none
        long long file_size_limit;
    };
    const failure_case cases[] = {
        {"missing font", "sheet.png", "nothing.fnt", "input file 'nothing.fnt' not found\n",
         "nothing.fnt: No such file or directory", no_file_size_limit},
        {"not an SCI font", "sheet.png", "plain.txt", "Not a valid SCI font\n",
         "plain.txt: not a valid SCI font", no_file_size_limit},
        {"no room for the picture", "sheet.png", "font.001", "", "cannot write sheet.png: ", room},
        {"no such folder", "nowhere/sheet.png", "font.001", "",
         "nowhere/sheet.png: ", no_file_size_limit},
        {"FILE is a folder", "folder", "font.001", "", "cannot write folder: it is a directory",
         no_file_size_limit},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "plain.txt", {'h', 'e', 'l', 'l', 'o'});
        write_file(dir / "sheet.png", earlier_png);
        fs::create_directory(dir / "folder");
        std::set<std::string> before = names_in(dir.path());
        program_result run =
            run_glymmer_binary(dir.path(), {"--png", c.file, c.font}, "", 60, c.file_size_limit);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, glymmer_banner + c.out);
        if (c.err_part.empty()) {
            EXPECT_EQ(run.err, "");
            EXPECT_FALSE(file_exists(dir / "temp.wfn"));
        } else {
            EXPECT_EQ(run.err.rfind("glymmer: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.back(), '\n');
            if (c.out.empty()) {
                before.insert("temp.wfn");
            }
        }
        EXPECT_EQ(read_file(dir / "sheet.png"), earlier_png);
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        EXPECT_EQ(names_in(dir.path()), before);
    }
}
