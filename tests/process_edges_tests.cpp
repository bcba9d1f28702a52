// The process's edges through the real program: closed standard
// descriptors, which no file of the run may take; the system's reason when
// the font does not open; an error message where the file size limit allows
// none; and the window program found without /proc, never in the current
// directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

byte_vector small_font() {
    sci_font_builder font;
    font.glyphs['A'] = {5, 3, {0xF8, 0x88, 0xA8}};
    font.glyphs['z'] = {9, 2, {0xC3, 0x80, 0x3C, 0x00}};
    return font.build();
}

// A font whose last glyph reaches past the end of the file, so that the run
// writes a warning to standard error after temp.wfn is open.
byte_vector font_cut_short() {
    byte_vector bytes = small_font();
    bytes.resize(bytes.size() - 1);
    return bytes;
}

} // namespace

// With 0, 1 or 2 closed, the run must not hand that number to temp.wfn and
// then write the banner or a warning into it: the conversion stays exact.
TEST(process_edges, closed_standard_descriptors_cannot_reach_the_conversion) {
    struct closed_case {
        const char* name;
        const char* redirections;
        std::string err; // what standard error shows, where it is open
    };
    byte_vector font = font_cut_short();
    const std::string warning = past_end_warning("f.000", glyphs_past_end(font));
    ASSERT_FALSE(warning.empty());
    const closed_case cases[] = {
        {"standard input closed", "<&- 2>err", warning + headless_notice},
        {"standard output closed", ">&- 2>err </dev/null", warning + headless_notice},
        {"standard error closed", "2>&- </dev/null", ""},
        {"all three closed", "<&- >&- 2>&-", ""},
        {"output and error closed, --png", ">&- 2>&- </dev/null --png sheet.png", ""},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        program_result run =
            run_shell(dir.path(), std::string("\"$GLYMMER\" f.000 ") + c.redirections);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(read_file(dir / "temp.wfn") == expected_wgt_image(font.data(), font.size()))
            << "temp.wfn holds what was meant for a standard descriptor";
        if (file_exists(dir / "err")) {
            EXPECT_EQ(read_file(dir / "err"), byte_vector(c.err.begin(), c.err.end()));
        }
    }
}

// A font that does not open says why on standard error, beside the check's
// message: the reason is the system's, not always "not found".
TEST(process_edges, a_font_that_does_not_open_gets_its_reason) {
    struct open_case {
        const char* name;
        std::string script;
        int error;
    };
    std::vector<open_case> cases = {
        {"missing", "\"$GLYMMER\" f.000", ENOENT},
        {"a folder in the path is a file", "\"$GLYMMER\" plain/f.000", ENOTDIR},
    };
#if !defined(__SANITIZE_ADDRESS__)
    // A sanitizer build's program is linked dynamically, and its loader
    // needs a descriptor of its own before the program runs at all.
    cases.push_back({"no descriptor left", "ulimit -n 3; \"$GLYMMER\" f.000", EMFILE});
#endif
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0) {
        cases.push_back({"no permission",
                         "chmod 0711 . && chmod 0600 f.000 && "
                         "setpriv --reuid=65534 --regid=65534 --clear-groups \"$GLYMMER\" f.000",
                         EACCES});
    }
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        if (c.error != ENOENT) {
            write_file(dir / "f.000", small_font());
        }
        write_file(dir / "plain", {1});
        std::string argument = c.error == ENOTDIR ? "plain/f.000" : "f.000";
        program_result run = run_shell(dir.path(), c.script);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out,
                  std::string(glymmer_banner) + "input file '" + argument + "' not found\n");
        EXPECT_EQ(run.err, "glymmer: " + argument + ": " + std::strerror(c.error) + "\n");
        EXPECT_FALSE(file_exists(dir / "temp.wfn"));
    }
}

// With no room at all for standard error's file, the message is lost but the
// run still ends with its own status, not by SIGXFSZ.
TEST(process_edges, an_error_message_past_the_file_size_limit_ends_with_status_1) {
    const char* scripts[] = {
        "ulimit -f 0; \"$GLYMMER\" missing.000 >/dev/null 2>err",
        "ulimit -f 0; \"$GLYMMER\" --png x.png --png y.png f.000 >/dev/null 2>err",
    };
    int expected[] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(scripts[i]);
        temp_dir dir;
        program_result run = run_shell(dir.path(), scripts[i]);
        EXPECT_EQ(run.status, expected[i]);
        EXPECT_EQ(read_file(dir / "err").size(), 0u);
    }
}

// Without /proc the program finds its window program from the name it was
// started by: its path, or PATH for a bare name, in the build tree's layout
// and the installed one; an empty or relative entry of PATH, which stands
// for the current directory, is never used. The window program is a script
// that notes its title, so that no display is needed.
TEST(process_edges, window_program_is_found_without_proc_and_never_in_the_current_directory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer runtime reads its options from /proc and its leak check "
                    "needs /proc to end the process";
#endif
    if (!private_mounts_allowed()) {
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m)";
    }
    const std::string prelude =
        "set -e\n"
        "mkdir -p build prefix/bin prefix/libexec/glymmer work\n"
        "cp \"$GLYMMER\" build/glymmer && cp \"$GLYMMER\" prefix/bin/glymmer\n"
        "cp \"$GLYMMER\" work/glymmer\n"
        "note() { printf '#!/bin/sh\\necho \"%s $2\" > \"$PWD/../note\"\\n' \"$1\" > \"$2\"; "
        "chmod +x \"$2\"; }\n"
        "note build build/glymmer-window\n"
        "note installed prefix/libexec/glymmer/glymmer-window\n"
        "note current-directory work/glymmer-window\n"
        "mount -t tmpfs glymmer-no-proc /proc\n"
        "test ! -e /proc/self/exe\n"
        "cd work\n"
        "set +e\n"
        "export DISPLAY=:99\n";
    struct finding_case {
        const char* name;
        std::string run;
        std::string note; // what the window program noted; empty for none
    };
    const finding_case cases[] = {
        {"started by its path", "../build/glymmer f.000", "build GLYMMER: f.000"},
        {"started by its absolute path", "\"$(cd ..; pwd)/build/glymmer\" dir/f.000",
         "build GLYMMER: f.000"},
        {"a bare name in PATH", "PATH=\"$(cd ..; pwd)/build:$PATH\" glymmer f.000",
         "build GLYMMER: f.000"},
        {"installed, a bare name in PATH", "PATH=\"$(cd ..; pwd)/prefix/bin:$PATH\" glymmer f.000",
         "installed GLYMMER: f.000"},
        {"a bare name found through '.' in PATH", "PATH=\".:$PATH\" glymmer f.000", ""},
        {"a bare name found through an empty entry of PATH", "PATH=\":$PATH\" glymmer f.000", ""},
    };
    for (const finding_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        fs::create_directories(dir / "work" / "dir");
        write_file(dir / "work" / "f.000", small_font());
        write_file(dir / "work" / "dir" / "f.000", small_font());
        program_result run = run_shell(
            dir.path(), prelude + c.run + " </dev/null >/dev/null\necho \"status $?\"\n", true);
        EXPECT_EQ(run.out, "status 0\n") << run.err;
        if (c.note.empty()) {
            EXPECT_FALSE(file_exists(dir / "note")) << "a window program was run";
            EXPECT_EQ(run.err, headless_notice);
        } else {
            byte_vector note = read_file(dir / "note");
            EXPECT_EQ(std::string(note.begin(), note.end()), c.note + "\n");
            EXPECT_EQ(run.err, "");
        }
    }
}
