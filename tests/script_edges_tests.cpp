// Outputs and messages a script can trust, through the real program: "-" as
// any output carries the data alone and as the BDF input reads standard
// input; binary data is not written to a terminal; every action guards its
// output alike; operands beyond an action's own are refused; each condition
// has one wording that names the way out; names are shown escaped; a BDF
// over the limit is refused from its size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/quote_name.h"
#include "fuzz/fuzz_checks.h"
#include "support/game_builder.h"
#include "support/pty_child.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string try_help = "Try 'glymmer --help' for more information.\n";

// Glyphs 6 pixels wide whose rows differ, no bit set past the width, so that
// the BDF holds every bit and the font comes back.
byte_vector test_font() {
    sci_font_builder font;
    for (int code = 33; code < 128; code += 3) {
        byte_vector rows = stepped_bytes(8, static_cast<unsigned>(code), 5);
        for (std::uint8_t& row : rows) {
            row &= 0xFC;
        }
        font.glyphs[static_cast<std::size_t>(code)] = {6, 8, rows};
    }
    return font.build();
}

std::string text_of(const byte_vector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The files every case starts from, made once by runs that write to files:
// the font, its BDF, its PNG and its converted font.
struct reference_files {
    byte_vector font = test_font();
    byte_vector bdf;
    byte_vector png;
    byte_vector wfn;
    byte_vector from_bdf; // the font that --from-bdf makes of the BDF
};

const reference_files& references() {
    static const reference_files files = [] {
        reference_files made;
        temp_dir dir;
        write_file(dir / "f.000", made.font);
        EXPECT_EQ(run_glymmer_binary(dir.path(), {"--bdf", "f.bdf", "f.000"}).status, 0);
        EXPECT_EQ(run_glymmer_binary(dir.path(), {"--png", "f.png", "f.000"}).status, 0);
        EXPECT_EQ(run_glymmer_binary(dir.path(), {"--from-bdf", "f.bdf", "back.000"}).status, 0);
        made.from_bdf = read_file(dir / "back.000");
        made.bdf = read_file(dir / "f.bdf");
        made.png = read_file(dir / "f.png");
        made.wfn = read_file(dir / "temp.wfn");
        return made;
    }();
    return files;
}

// A folder holding f.000 and f.bdf, and a game in game/ whose one font lies
// in its archive.
void lay_out(const temp_dir& dir) {
    write_file(dir / "f.000", references().font);
    write_file(dir / "f.bdf", references().bdf);
    fs::create_directory(dir / "game");
    write_game(build_game(map_sci0, {{font_type, 3, 0, font_resource(2, 9)}}), dir / "game");
}

} // namespace

// "-" as an output: standard output carries the data alone, byte for byte
// what the same run writes to a file, and the banner and every message go
// to standard error. As the BDF input, "-" reads standard input.
TEST(script_edges, a_dash_output_carries_the_data_alone) {
    const reference_files& made = references();
    struct dash_case {
        const char* name;
        std::vector<std::string> args;
        std::string input; // on standard input
        int status;
        std::string out;
        std::string err_after_banner;
        // A file the run writes, compared with what --from-bdf makes; or null.
        const char* written;
    };
    const std::string notice = headless_notice;
    const dash_case cases[] = {
        {"--bdf -", {"--bdf", "-", "f.000"}, "", 0, text_of(made.bdf), "", nullptr},
        {"--extract -", {"--extract", "-", "f.000"}, "", 0, text_of(made.font), "", nullptr},
        {"--extract - of a game's font",
         {"--extract", "-", "game/font.3"},
         "",
         0,
         text_of(font_file_of(font_resource(2, 9))),
         "",
         nullptr},
        {"--from-bdf BDF -",
         {"--from-bdf", "f.bdf", "-"},
         "",
         0,
         text_of(made.from_bdf),
         "",
         nullptr},
        {"--png -", {"--png", "-", "f.000"}, "", 0, text_of(made.png), "", nullptr},
        {"--wfn -", {"--wfn", "-", "f.000"}, "", 0, text_of(made.wfn), notice, nullptr},
        // Standard input is no output: the banner stays where it goes.
        {"--from-bdf - FILE",
         {"--from-bdf", "-", "back.000"},
         text_of(made.bdf),
         0,
         glymmer_banner,
         "",
         "back.000"},
        {"--bdf - of a font that is none",
         {"--bdf", "-", "f.bdf"},
         "",
         1,
         "",
         "glymmer: f.bdf: not a valid SCI font: it does not begin with the marker 0x87\n",
         nullptr},
    };
    for (const dash_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        program_result run = run_glymmer_binary(dir.path(), c.args, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(run.out == c.out)
            << "standard output holds " << run.out.size() << " bytes, wanted " << c.out.size();
        if (c.written != nullptr) {
            EXPECT_EQ(run.err, c.err_after_banner);
            EXPECT_TRUE(read_file(dir / c.written) == made.from_bdf);
        } else {
            EXPECT_EQ(run.err, glymmer_banner + c.err_after_banner);
        }
        EXPECT_FALSE(file_exists(dir / "-"));
    }
    // The round trip that the banner used to break: a BDF made on standard
    // output comes back.
    temp_dir dir;
    lay_out(dir);
    program_result out = run_glymmer_binary(dir.path(), {"--bdf", "-", "f.000"});
    write_file(dir / "piped.bdf", byte_vector(out.out.begin(), out.out.end()));
    program_result back = run_glymmer_binary(dir.path(), {"--from-bdf", "piped.bdf", "x.fnt"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir / "x.fnt") == references().from_bdf);
}

// Binary data onto a terminal is refused, as gzip refuses it, with a message
// and status 1, and nothing reaches the terminal but the text; a BDF is text
// and is written there.
TEST(script_edges, binary_data_is_not_written_to_a_terminal) {
    struct terminal_case {
        const char* name;
        std::vector<std::string> args;
        const char* what; // the output refused, or null where it is written
    };
    const terminal_case cases[] = {
        {"--png -", {"--png", "-", "f.000"}, "the PNG picture"},
        {"--wfn -", {"--wfn", "-", "f.000"}, "the converted font"},
        {"--extract -", {"--extract", "-", "f.000"}, "the SCI font"},
        {"--from-bdf BDF -", {"--from-bdf", "f.bdf", "-"}, "the SCI font"},
        {"--bdf -", {"--bdf", "-", "f.000"}, nullptr},
    };
    for (const terminal_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        pty_child run;
        ASSERT_TRUE(run.ready());
        fs::path err_file = dir / "err.txt";
        std::vector<std::string> args = c.args;
        ASSERT_TRUE(run.start([&](const std::string&, int slave, int) {
            int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int none = open("/dev/null", O_RDONLY);
            if (err < 0 || none < 0 || chdir(dir.path().c_str()) != 0) {
                _exit(126);
            }
            dup2(none, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv = {const_cast<char*>(GLYMMER_BINARY)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execv(GLYMMER_BINARY, argv.data());
            _exit(127);
        }));
        int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status));
        std::string err = text_of(read_file(err_file));
        if (c.what == nullptr) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << err;
            EXPECT_NE(run.seen.find("STARTFONT 2.1"), std::string::npos);
            EXPECT_EQ(err, glymmer_banner);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(run.seen, "") << "something reached the terminal";
        EXPECT_EQ(err, std::string(glymmer_banner) + "glymmer: " + c.what +
                           " is not written to a terminal: redirect standard output to a file "
                           "or a pipe, or name a file instead of '-'\n");
        EXPECT_FALSE(file_exists(dir / "temp.wfn"));
    }
}

// Every action keeps an existing file that is not of its kind (and not
// empty), with one line naming it and status 1; a file of its kind, or an
// empty one, is replaced.
TEST(script_edges, every_action_guards_its_output_alike) {
    const byte_vector notes = {'m', 'y', ' ', 'w', 'o', 'r', 'k', '\n'};
    struct guard_case {
        const char* name;
        std::vector<std::string> args;
        std::string target;
        byte_vector earlier;
        const char* kind; // in the refusal, or null where the file is replaced
        bool from_bdf;    // the file replaced holds what --from-bdf makes, else the font
    };
    byte_vector other_font = font_file_of(font_resource(5, 7));
    const guard_case cases[] = {
        {"--extract over notes", {"--extract", "out", "f.000"}, "out", notes, "an SCI font", false},
        {"--from-bdf over notes",
         {"--from-bdf", "f.bdf", "out"},
         "out",
         notes,
         "an SCI font",
         false},
        {"--from-bdf over a BDF",
         {"--from-bdf", "f.bdf", "out"},
         "out",
         references().bdf,
         "an SCI font",
         false},
        {"--bdf over notes", {"--bdf", "out", "f.000"}, "out", notes, "a BDF font", false},
        {"--png over notes", {"--png", "out", "f.000"}, "out", notes, "a PNG picture", false},
        {"--extract over another font",
         {"--extract", "out", "f.000"},
         "out",
         other_font,
         nullptr,
         false},
        {"--from-bdf over a patch font",
         {"--from-bdf", "f.bdf", "out"},
         "out",
         other_font,
         nullptr,
         true},
        {"--extract over an empty file", {"--extract", "out", "f.000"}, "out", {}, nullptr, false},
        {"--from-bdf over an empty file", {"--from-bdf", "f.bdf", "out"}, "out", {}, nullptr, true},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        write_file(dir / c.target, c.earlier);
        std::set<std::string> before = names_in(dir.path());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        before.insert("temp.wfn"); // --png converts before it writes
        if (c.kind != nullptr) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "glymmer: cannot write " + c.target + ": it exists and is not " +
                                   c.kind + "; remove it first to have it replaced\n");
            EXPECT_TRUE(read_file(dir / c.target) == c.earlier) << "the file was written over";
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(read_file(dir / c.target) ==
                        (c.from_bdf ? references().from_bdf : references().font));
        }
        std::set<std::string> after = names_in(dir.path());
        after.insert("temp.wfn");
        EXPECT_EQ(after, before) << "a file appeared or went";
    }
}

// An action takes exactly its own operands; one more is refused with the
// GNU tools' message and status 2, before anything is read or written. The
// sheet ignores operands after its font, as the DOS program did.
TEST(script_edges, operands_beyond_an_action_s_own_are_refused) {
    struct operand_case {
        const char* name;
        std::vector<std::string> args;
        std::string extra; // as the message shows it; empty where the run goes on
    };
    const operand_case cases[] = {
        {"--extract", {"--extract", "out", "f.000", "more"}, "more"},
        {"--bdf", {"--bdf", "out", "f.000", "more"}, "more"},
        {"--from-bdf: a second file", {"--from-bdf", "f.bdf", "out", "f.000"}, "f.000"},
        {"--from-bdf: options after the operands", {"out", "more", "--from-bdf", "f.bdf"}, "more"},
        {"--list", {"--list", "game", "more"}, "more"},
        {"--list with a font", {"--list", "game", "f.000"}, "f.000"},
        {"after --", {"--bdf", "out", "--", "f.000", "-x"}, "-x"},
        {"a name with an escape", {"--bdf", "out", "f.000", "a\x1b[2Jb"}, "a\\033[2Jb"},
        {"the sheet ignores a second font", {"--png", "out", "f.000", "more"}, ""},
    };
    for (const operand_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        std::set<std::string> before = names_in(dir.path());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        if (c.extra.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(read_file(dir / "out") == references().png);
            continue;
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, "glymmer: extra operand '" + c.extra + "'\n" + try_help);
        EXPECT_EQ(names_in(dir.path()), before) << "the refused run wrote a file";
    }
}

// Each condition has one wording whichever action meets it, on standard
// error, and names the way out where there is one; the sheet keeps the DOS
// program's messages on standard output beside it.
TEST(script_edges, messages_name_the_condition_alike_and_the_way_out) {
    const std::string list_hint =
        "glymmer: game: it is a folder, not a font; 'glymmer --list game' lists the fonts of "
        "the game in it\n";
    const std::string not_sci =
        "glymmer: f.bdf: not a valid SCI font: it does not begin with the marker 0x87\n";
    const std::string missing = std::string("glymmer: none.000: ") + std::strerror(ENOENT) + "\n";
    struct message_case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out_after_banner;
        std::string err;
    };
    const message_case cases[] = {
        {"a game's folder as the sheet's font", {"game"}, 1, "Not a valid SCI font\n", list_hint},
        {"a folder without a game as the sheet's font",
         {"empty"},
         1,
         "Not a valid SCI font\n",
         "glymmer: empty: it is a folder, not a font\n"},
        {"a missing font for the sheet",
         {"none.000"},
         1,
         "input file 'none.000' not found\n",
         missing},
        {"a missing font for --bdf", {"--bdf", "out", "none.000"}, 1, "", missing},
        {"a missing font for --extract", {"--extract", "out", "none.000"}, 1, "", missing},
        {"no SCI font for the sheet", {"f.bdf"}, 1, "Not a valid SCI font\n", not_sci},
        {"no SCI font for --bdf", {"--bdf", "out", "f.bdf"}, 1, "", not_sci},
        {"no SCI font for --extract", {"--extract", "out", "f.bdf"}, 1, "", not_sci},
        {"an SCI font given as the BDF",
         {"--from-bdf", "f.000", "out"},
         1,
         "",
         "glymmer: f.000: not a BDF font: it does not begin with STARTFONT\n"},
        {"an empty BDF",
         {"--from-bdf", "empty.bdf", "out"},
         1,
         "",
         "glymmer: empty.bdf: not a BDF font: it does not begin with STARTFONT\n"},
        {"a missing BDF",
         {"--from-bdf", "none.bdf", "out"},
         1,
         "",
         std::string("glymmer: none.bdf: ") + std::strerror(ENOENT) + "\n"},
        {"a missing value after the font",
         {"f.000", "--png"},
         2,
         "",
         "glymmer: option '--png' needs a file\n" + try_help},
        {"a missing folder for --list",
         {"--list"},
         2,
         "",
         "glymmer: option '--list' needs the game's folder\n" + try_help},
        {"a missing screen",
         {"f.000", "--screen="},
         2,
         "",
         "glymmer: option '--screen' needs a screen: window, terminal or headless\n" + try_help},
        {"no argument at all: the DOS usage", {}, 2, glymmer_usage, ""},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        fs::create_directory(dir / "empty");
        write_file(dir / "empty.bdf", {});
        std::set<std::string> before = names_in(dir.path());
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, glymmer_banner + c.out_after_banner);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(names_in(dir.path()), before) << "a failed run wrote a file";
    }
}

// A file's name is outside input: its control characters and the bytes that
// are no UTF-8 are shown escaped in every message, whichever action gives
// it, and never reach the terminal raw.
TEST(script_edges, names_in_messages_are_shown_escaped) {
    const std::string name = "font\x1b]2;pwned\x07\xff.000";
    const std::string shown = "font\\033]2;pwned\\a\\377.000";
    const std::string reason = std::strerror(ENOENT);
    struct name_case {
        const char* name;
        std::vector<std::string> args;
        std::string out_after_banner;
        std::string err;
    };
    const name_case cases[] = {
        {"the sheet",
         {name},
         "input file '" + shown + "' not found\n",
         "glymmer: " + shown + ": " + reason + "\n"},
        {"--bdf", {"--bdf", "out", name}, "", "glymmer: " + shown + ": " + reason + "\n"},
        {"--extract", {"--extract", "out", name}, "", "glymmer: " + shown + ": " + reason + "\n"},
        {"--from-bdf", {"--from-bdf", name, "out"}, "", "glymmer: " + shown + ": " + reason + "\n"},
        {"--list",
         {"--list", name},
         "",
         "glymmer: " + shown + ": not a folder that can be read: " + reason + "\n"},
        {"a PNG onto a folder of such a name",
         {"--png", "sheet\x1b", "f.000"},
         "",
         "glymmer: cannot write sheet\\033: it is a directory\n"},
        {"an unknown option",
         {"--" + name},
         "",
         "glymmer: unknown option '--" + shown + "'\n" + try_help},
        {"the warning of a font cut short",
         {"cut\x1b"},
         "",
         "glymmer: warning: cut\\033: 1 of the 128 glyphs reaches past the end of the file\n" +
             std::string(headless_notice)},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        lay_out(dir);
        fs::create_directory(dir / "sheet\x1b");
        byte_vector cut = references().font;
        cut.resize(cut.size() - 1);
        write_file(dir / "cut\x1b", cut);
        program_result run = run_glymmer_binary(dir.path(), c.args);
        // The listing has no banner, so that scripts can read it.
        EXPECT_EQ(run.out, (c.args[0] == "--list" ? "" : glymmer_banner) + c.out_after_banner);
        EXPECT_EQ(run.err, c.err);
        for (char ch : run.out + run.err) {
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20)
                << "a control character reached the terminal: " << int(ch);
        }
    }
}

// The escapes of the GNU tools (ls -b): text that prints stays as it is,
// valid UTF-8 included; controls and bytes that are no UTF-8 become escapes.
TEST(script_edges, quote_name_escapes_what_does_not_print) {
    struct quote_case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const quote_case cases[] = {
        {"plain", "font.001", "font.001"},
        {"spaces, quotes and a backslash", "a b'c\\d", "a b'c\\d"},
        {"UTF-8 letters", "f\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80",
         "f\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"C escapes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"escape and DEL", "\x1b[2J\x7f", "\\033[2J\\177"},
        {"a NUL inside", std::string("a\0b", 3), "a\\000b"},
        {"a C1 control (CSI) as UTF-8",
         "\xc2\x9b"
         "2J",
         "\\302\\2332J"},
        {"a stray continuation byte", "a\x80z", "a\\200z"},
        {"a sequence cut short", "a\xe2\x82", "a\\342\\202"},
        {"an overlong slash", "\xc0\xaf", "\\300\\257"},
        {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    };
    for (const quote_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quote_name(c.text), c.shown);
    }
}

// A BDF over the size limit is refused from its size before it is read: a
// sparse file of 80 MB is refused within an address space of 48 MB, in
// which reading it whole would run out of memory.
TEST(script_edges, a_bdf_over_the_limit_is_refused_before_it_is_read) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
    temp_dir dir;
    program_result run = run_shell(dir.path(), "truncate -s 80M big.bdf || exit 99\n"
                                               "ulimit -v 49152 || exit 99\n"
                                               "\"$GLYMMER\" --from-bdf big.bdf out.fnt 2>&1\n"
                                               "echo \"status $?\"\n");
    if (run.status == 99) {
        GTEST_SKIP() << "truncate or ulimit -v is missing";
    }
    EXPECT_EQ(run.out, std::string(glymmer_banner) +
                           "glymmer: big.bdf: 83886080 bytes, more than the 67108864 a BDF font "
                           "may take\nstatus 1\n");
    EXPECT_FALSE(file_exists(dir / "out.fnt"));
}
