// The outputs through the real program: a run never writes over its input,
// over another output of the same run, over a file of another kind or over
// anything that is no regular file; it writes devices and FIFOs in place,
// "-" to standard output, and --wfn where the user says, so that read-only
// folders and parallel runs get every conversion right. The device cases run
// in a mount namespace of their own, on device nodes made there.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const byte_vector png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

byte_vector test_font(unsigned seed = 0) {
    sci_font_builder font;
    for (int code = 32; code < 128; code += 5) {
        int width = 3 + (code + static_cast<int>(seed)) % 9;
        font.glyphs[static_cast<std::size_t>(code)] = {
            width, 7, stepped_bytes(7 * static_cast<std::size_t>((width + 7) / 8), code + seed, 3)};
    }
    return font.build();
}

byte_vector wgt_of(const byte_vector& font) {
    return expected_wgt_image(font.data(), font.size());
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool starts_with(const byte_vector& bytes, const byte_vector& start) {
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

// A socket file at path, left bound until the process ends.
void make_socket_file(const fs::path& path) {
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

} // namespace

// Every file a run might write over that it must not: the input under its
// own name, another name, a hard link and a symbolic link; the converted
// font of the run; a file of another kind (the arguments swapped); things
// that are no regular file. Each is refused with one line naming the file
// and status 1, and nothing in the folder changes but the conversion.
TEST(outputs, refuses_to_write_over_what_it_must_not) {
    struct refusal_case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        bool converted; // temp.wfn is written before the refusal
    };
    const refusal_case cases[] = {
        {"--png names the font",
         {"--png", "f.000", "f.000"},
         "glymmer: cannot write f.000: it is the input font\n",
         true},
        {"--png names the font another way",
         {"--png", "./sub/../f.000", "f.000"},
         "glymmer: cannot write ./sub/../f.000: it is the input font\n",
         true},
        {"--png names a hard link of the font",
         {"--png", "hard.000", "f.000"},
         "glymmer: cannot write hard.000: it is the input font\n",
         true},
        {"--png names a symbolic link to the font",
         {"--png", "soft.000", "f.000"},
         "glymmer: cannot write soft.000: it is the input font\n",
         true},
        {"--wfn names the font",
         {"--wfn", "f.000", "f.000"},
         "glymmer: cannot write f.000: it is the input font\n",
         false},
        {"--png names temp.wfn",
         {"--png", "temp.wfn", "f.000"},
         "glymmer: cannot write temp.wfn: it is the converted font of this run\n",
         true},
        {"--png names the --wfn file",
         {"--wfn", "own.wfn", "--png", "own.wfn", "f.000"},
         "glymmer: cannot write own.wfn: it is the converted font of this run\n",
         false},
        {"arguments swapped: --png names another font",
         {"--png", "g.001", "f.000"},
         "glymmer: cannot write g.001: it exists and is not a PNG picture; remove it first to "
         "have it replaced\n",
         true},
        {"--png names a text file",
         {"--png", "notes.txt", "f.000"},
         "glymmer: cannot write notes.txt: it exists and is not a PNG picture; remove it first to "
         "have it replaced\n",
         true},
        {"--png names a folder",
         {"--png", "sub", "f.000"},
         "glymmer: cannot write sub: it is a directory\n",
         true},
        {"--wfn names a folder",
         {"--wfn", "sub", "f.000"},
         "glymmer: cannot write sub: it is a directory\n",
         false},
        {"--png names a socket",
         {"--png", "sock", "f.000"},
         "glymmer: cannot write sock: it is a socket\n",
         true},
    };
    byte_vector font = test_font();
    byte_vector other = test_font(7);
    const byte_vector notes = {'k', 'e', 'e', 'p'};
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        write_file(dir / "g.001", other);
        write_file(dir / "notes.txt", notes);
        fs::create_directory(dir / "sub");
        fs::create_hard_link(dir / "f.000", dir / "hard.000");
        fs::create_symlink("f.000", dir / "soft.000");
        make_socket_file(dir / "sock");
        std::set<std::string> before = names_in(dir.path());

        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(read_file(dir / "f.000") == font) << "the font was written over";
        EXPECT_TRUE(read_file(dir / "g.001") == other);
        EXPECT_EQ(read_file(dir / "notes.txt"), notes);
        EXPECT_TRUE(fs::is_symlink(dir / "soft.000"));
        EXPECT_TRUE(fs::is_socket(dir / "sock"));
        EXPECT_TRUE(fs::is_empty(dir / "sub"));
        if (c.converted) {
            EXPECT_TRUE(read_file(dir / "temp.wfn") == wgt_of(font));
            before.insert("temp.wfn");
        }
        if (std::find(c.args.begin(), c.args.end(), "own.wfn") != c.args.end()) {
            EXPECT_TRUE(read_file(dir / "own.wfn") == wgt_of(font));
            before.insert("own.wfn");
        }
        EXPECT_EQ(names_in(dir.path()), before) << "a file appeared or went";
    }
}

// What a run may replace: a PNG, an empty file, a name not yet taken (also
// one as long as a name can be, which the temporary's name must not push
// over the limit); the mode of a replaced file is kept.
TEST(outputs, replaces_files_of_its_own_kind_keeping_their_mode) {
    struct replace_case {
        const char* name;
        std::string target;
        byte_vector earlier; // empty with earlier_mode -1: no earlier file
        int earlier_mode;
        mode_t mode; // of the written file
    };
    byte_vector earlier_png = png_signature;
    earlier_png.insert(earlier_png.end(), {'o', 'l', 'd'});
    const replace_case cases[] = {
        {"an earlier PNG, mode 0600", "sheet.png", earlier_png, 0600, 0600},
        {"an earlier PNG, mode 0664", "sheet.png", earlier_png, 0664, 0664},
        {"an empty file", "sheet.png", {}, 0640, 0640},
        {"a new file", "sheet.png", {}, -1, 0644},
        {"a new name of 250 characters", std::string(246, 'n') + ".png", {}, -1, 0644},
        {"a new name of 255 characters", std::string(251, 'n') + ".png", {}, -1, 0644},
        {"an earlier PNG of 255 characters", std::string(251, 'o') + ".png", earlier_png, 0600,
         0600},
    };
    byte_vector font = test_font();
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        if (c.earlier_mode >= 0) {
            write_file(dir / c.target, c.earlier);
            ASSERT_EQ(chmod((dir / c.target).c_str(), static_cast<mode_t>(c.earlier_mode)), 0);
        }
        program_result run = run_glymmer_binary(dir.path(), {"--png", c.target, "f.000"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        byte_vector written = read_file(dir / c.target);
        EXPECT_TRUE(starts_with(written, png_signature) && written.size() > 100);
        struct stat status {};
        ASSERT_EQ(stat((dir / c.target).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f.000", "temp.wfn", c.target}));
    }
}

// A name that is a symbolic link is replaced, as a rename over it would: the
// link gives way to the new file, which takes the mode of the file it named,
// and that file stays as it was. A name in a folder is replaced there, the
// temporary beside it.
TEST(outputs, replaces_a_link_by_the_file_and_writes_in_the_named_folder) {
    byte_vector earlier_png = png_signature;
    earlier_png.insert(earlier_png.end(), {'o', 'l', 'd'});
    struct place_case {
        const char* name;
        const char* target;
        const char* link_to; // null: no link
    };
    const place_case cases[] = {
        {"a link to an earlier PNG", "sheet.png", "old.png"},
        {"a link that names nothing", "sheet.png", "gone.png"},
        {"a name in a folder", "sub/sheet.png", nullptr},
        {"a link in a folder", "sub/sheet.png", "../old.png"},
    };
    byte_vector font = test_font();
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        write_file(dir / "old.png", earlier_png);
        ASSERT_EQ(chmod((dir / "old.png").c_str(), 0640), 0);
        fs::create_directory(dir / "sub");
        if (c.link_to != nullptr) {
            fs::create_symlink(c.link_to, dir / c.target);
        }
        program_result run = run_glymmer_binary(dir.path(), {"--png", c.target, "f.000"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::is_symlink(dir / c.target));
        byte_vector written = read_file(dir / c.target);
        EXPECT_TRUE(starts_with(written, png_signature) && written.size() > 100);
        EXPECT_EQ(read_file(dir / "old.png"), earlier_png);
        struct stat status {};
        ASSERT_EQ(stat((dir / c.target).c_str(), &status), 0);
        bool names_old = c.link_to != nullptr && std::string(c.link_to).ends_with("old.png");
        EXPECT_EQ(status.st_mode & 07777, names_old ? 0640u : 0644u);
        const bool in_folder = std::string(c.target).starts_with("sub/");
        std::set<std::string> top = {"f.000", "old.png", "sub", "temp.wfn"};
        if (!in_folder) {
            top.insert(c.target);
        }
        EXPECT_EQ(names_in(dir.path()), top);
        EXPECT_EQ(names_in(dir / "sub"),
                  in_folder ? std::set<std::string>{"sheet.png"} : std::set<std::string>{});
    }
}

// "-" is standard output, which then carries the output alone: the banner
// and the messages go to standard error.
TEST(outputs, dash_writes_to_standard_output_and_messages_move_to_stderr) {
    temp_dir dir;
    byte_vector font = test_font();
    write_file(dir / "f.000", font);
    program_result to_file = run_glymmer_binary(dir.path(), {"--png", "sheet.png", "f.000"});
    ASSERT_EQ(to_file.status, 0);
    byte_vector picture = read_file(dir / "sheet.png");
    fs::remove(dir / "temp.wfn");

    struct dash_case {
        const char* name;
        std::vector<std::string> args;
        byte_vector out;
        std::string err;
        int status;
        bool temp_wfn;
    };
    // A command line refused before anything is written prints its banner
    // where it always goes.
    const std::string refused = "glymmer: --png and --wfn cannot both write to standard output\n"
                                "Try 'glymmer --help' for more information.\n";
    const byte_vector banner_bytes(glymmer_banner, glymmer_banner + std::strlen(glymmer_banner));
    const dash_case cases[] = {
        {"--png -", {"--png", "-", "f.000"}, picture, glymmer_banner, 0, true},
        {"--png=- after the font", {"f.000", "--png=-"}, picture, glymmer_banner, 0, true},
        {"--wfn -",
         {"--wfn", "-", "f.000"},
         wgt_of(font),
         std::string(glymmer_banner) + headless_notice,
         0,
         false},
        {"--png - --wfn -", {"--png", "-", "--wfn", "-", "f.000"}, banner_bytes, refused, 2, false},
        {"--png - on a font that is missing",
         {"--png", "-", "none.000"},
         {},
         std::string(glymmer_banner) + "input file 'none.000' not found\n" +
             "glymmer: none.000: " + std::strerror(ENOENT) + "\n",
         1,
         false},
    };
    for (const dash_case& c : cases) {
        SCOPED_TRACE(c.name);
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out == std::string(c.out.begin(), c.out.end()))
            << "standard output holds " << run.out.size() << " bytes";
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(file_exists(dir / "temp.wfn"), c.temp_wfn);
        EXPECT_FALSE(file_exists(dir / "-"));
        fs::remove(dir / "temp.wfn");
    }
}

// Runs in one folder side by side, each with its own --wfn: every conversion
// is its own font's, and the shared temp.wfn is never made.
TEST(outputs, parallel_runs_with_their_own_wfn_keep_every_conversion) {
    constexpr int runs = 12;
    temp_dir dir;
    std::vector<byte_vector> fonts;
    for (int i = 0; i < runs; ++i) {
        fonts.push_back(test_font(static_cast<unsigned>(i)));
        write_file(dir / ("font." + std::to_string(i)), fonts.back());
    }
    std::vector<std::future<program_result>> started;
    for (int i = 0; i < runs; ++i) {
        std::string n = std::to_string(i);
        started.push_back(std::async(std::launch::async, [&dir, n] {
            return run_glymmer_binary(dir.path(),
                                      {"--wfn", n + ".wfn", "--png", n + ".png", "font." + n});
        }));
    }
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        program_result run = started[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(read_file(dir / (std::to_string(i) + ".wfn")) ==
                    wgt_of(fonts[static_cast<std::size_t>(i)]))
            << "the conversion is not its own font's";
    }
    EXPECT_FALSE(file_exists(dir / "temp.wfn"));
    EXPECT_EQ(names_in(dir.path()).size(), 3u * runs) << "a temporary was left";
}

// Devices, FIFOs and read-only folders, each in a mount namespace of its own
// whose /dev is a fresh tmpfs with the few nodes the cases need, so that the
// machine's own /dev is never written. A script prints the run's status and
// what it checks afterwards; its standard error is the run's.
TEST(outputs, devices_fifos_and_read_only_folders) {
    if (!private_mounts_allowed()) {
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m)";
    }
    const std::string prelude = "set -e\n"
                                "mount -t tmpfs glymmer-dev /dev\n"
                                "mknod -m 666 /dev/null c 1 3\n"
                                "mknod -m 666 /dev/full c 1 7\n"
                                "mknod -m 600 /dev/disk b 7 0\n"
                                "mkfifo -m 600 /dev/pipe\n"
                                "mkdir ro && cp f.000 ro/\n"
                                "mount --bind ro ro && mount -o remount,bind,ro ro\n"
                                "\"$GLYMMER\" --png ref.png f.000 >/dev/null\n"
                                "rm temp.wfn\n"
                                "set +e\n";
    struct device_case {
        const char* name;
        std::string run;   // sh commands whose last status is the run's
        std::string check; // sh commands printing what is left
        int status;
        std::string err;
        std::string checked;
    };
    const std::string nothing_written = "echo $(ls)";
    const std::string full = std::strerror(ENOSPC);
    const device_case cases[] = {
        {"--png /dev/null", "\"$GLYMMER\" --png /dev/null f.000 >/dev/null", "stat -c %F /dev/null",
         0, "", "character special file\n"},
        {"--png /dev/full", "\"$GLYMMER\" --png /dev/full f.000 >/dev/null", "stat -c %F /dev/full",
         1, "glymmer: cannot write /dev/full: " + full + "\n", "character special file\n"},
        {"--wfn /dev/null still shows the sheet", "\"$GLYMMER\" --wfn /dev/null f.000 >/dev/null",
         "stat -c %F /dev/null; " + nothing_written, 0, headless_notice,
         "character special file\nf.000 ref.png ro\n"},
        {"--png a FIFO",
         "cat /dev/pipe > got.png & \"$GLYMMER\" --png /dev/pipe f.000 >/dev/null; s=$?; wait; "
         "(exit $s)",
         "stat -c %F /dev/pipe; cmp got.png ref.png && echo same", 0, "", "fifo\nsame\n"},
        {"--png a block device", "\"$GLYMMER\" --png /dev/disk f.000 >/dev/null",
         "stat -c %F /dev/disk", 1, "glymmer: cannot write /dev/disk: it is a block device\n",
         "block special file\n"},
        {"--help to a full device", "\"$GLYMMER\" --help >/dev/full", nothing_written, 1,
         "glymmer: write error on standard output: " + full + "\n", "f.000 ref.png ro\n"},
        {"the banner to a full device: nothing converted", "\"$GLYMMER\" f.000 >/dev/full",
         nothing_written, 1, "glymmer: write error on standard output: " + full + "\n",
         "f.000 ref.png ro\n"},
        {"--png - to a full device", "\"$GLYMMER\" --png - f.000 >/dev/full", nothing_written, 1,
         std::string(glymmer_banner) + "glymmer: cannot write standard output: " + full + "\n",
         "f.000 ref.png ro temp.wfn\n"},
        {"a read-only folder without --wfn", "cd ro && \"$GLYMMER\" f.000 >/dev/null",
         "echo $(ls ro)", 1,
         "glymmer: cannot create a temporary file for temp.wfn: " + std::string(strerror(EROFS)) +
             "; --wfn FILE writes the converted font elsewhere\n",
         "f.000\n"},
        {"a read-only folder with --wfn and --png elsewhere",
         "cd ro && \"$GLYMMER\" --wfn ../out.wfn --png ../out.png f.000 >/dev/null",
         "cmp out.png ref.png && echo same; echo $(ls ro)", 0, "", "same\nf.000\n"},
    };
    byte_vector font = test_font();
    for (const device_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        std::string script = prelude + "( " + c.run + " ) </dev/null\n" + "echo \"status $?\"\n" +
                             "exec 2>/dev/null\n" + c.check + "\n";
        program_result run = run_shell(dir.path(), script, true);
        EXPECT_EQ(run.out, "status " + std::to_string(c.status) + "\n" + c.checked);
        EXPECT_EQ(run.err, c.err);
    }
}

// The actions that write a file instead of the sheet make the same checks:
// never the file they read, never the converted font an earlier run left,
// and for a BDF never a file that is none (the arguments swapped).
TEST(outputs, actions_refuse_their_input_and_the_converted_font) {
    struct action_case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const action_case cases[] = {
        {"--extract names the font",
         {"--extract", "f.000", "f.000"},
         "glymmer: cannot write f.000: it is the input font\n"},
        {"--extract names a hard link of the font",
         {"--extract", "hard.000", "f.000"},
         "glymmer: cannot write hard.000: it is the input font\n"},
        {"--extract names temp.wfn",
         {"--extract", "temp.wfn", "f.000"},
         "glymmer: cannot write temp.wfn: it is the converted font temp.wfn\n"},
        {"--bdf names the font",
         {"--bdf", "f.000", "f.000"},
         "glymmer: cannot write f.000: it is the input font\n"},
        {"arguments swapped: --bdf names another font",
         {"--bdf", "g.001", "f.000"},
         "glymmer: cannot write g.001: it exists and is not a BDF font; remove it first to have "
         "it replaced\n"},
        {"--from-bdf names its BDF",
         {"--from-bdf", "f.bdf", "f.bdf"},
         "glymmer: cannot write f.bdf: it is the input font\n"},
        {"--from-bdf names temp.wfn",
         {"--from-bdf", "f.bdf", "temp.wfn"},
         "glymmer: cannot write temp.wfn: it is the converted font temp.wfn\n"},
    };
    byte_vector font = test_font();
    byte_vector other = test_font(7);
    temp_dir source;
    write_file(source / "f.000", font);
    ASSERT_EQ(run_glymmer_binary(source.path(), {"--bdf", "f.bdf", "f.000"}).status, 0);
    byte_vector bdf = read_file(source / "f.bdf");
    ASSERT_EQ(run_glymmer_binary(source.path(), {"--png", "-", "f.000"}).status, 0);
    byte_vector wfn = read_file(source / "temp.wfn");
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "f.000", font);
        write_file(dir / "g.001", other);
        write_file(dir / "f.bdf", bdf);
        write_file(dir / "temp.wfn", wfn);
        fs::create_hard_link(dir / "f.000", dir / "hard.000");
        std::set<std::string> before = names_in(dir.path());

        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(read_file(dir / "f.000") == font) << "the font was written over";
        EXPECT_TRUE(read_file(dir / "g.001") == other);
        EXPECT_TRUE(read_file(dir / "f.bdf") == bdf);
        EXPECT_TRUE(read_file(dir / "temp.wfn") == wfn);
        EXPECT_EQ(names_in(dir.path()), before) << "a file appeared or went";
    }
}
