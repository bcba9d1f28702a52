// Hostile and odd input through the real program, each run in a fresh
// directory that already holds a temp.wfn from an earlier run: the status, the
// output and what became of that earlier file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "fuzz/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char not_valid[] = "Not a valid SCI font\n";
const char wrong_type[] = "Wrong font type (only 128-char fonts supported)\n";

// What a run must leave where temp.wfn lies.
enum class effect {
    kept,      // the earlier temp.wfn byte for byte
    converted, // exactly the WGT image of the input
};

// Bytes no conversion produces, longer than most results, so that a file that
// kept a tail of them shows.
byte_vector earlier_temp_wfn() {
    return stepped_bytes(5000, 5, 13);
}

// A font whose glyph sizes all differ from their neighbours', so that a glyph
// read from the wrong place shows.
byte_vector base_font() {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        sci_glyph& glyph = font.glyphs[code];
        glyph.width = 1 + code % 12;
        glyph.height = 1 + code % 7;
        std::size_t rows = std::size_t(glyph.height) * ((glyph.width + 7) / 8);
        glyph.rows = stepped_bytes(rows, 0x81 + code, 17);
    }
    return font.build();
}

byte_vector prefix(const byte_vector& bytes, std::size_t size) {
    return byte_vector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

byte_vector with_count(std::uint16_t count) {
    byte_vector font = base_font();
    put_le16(font, sci_count_at, count);
    return font;
}

byte_vector with_offset(int code, std::uint16_t offset) {
    byte_vector font = base_font();
    put_le16(font, sci_offsets_at + 2 * std::size_t(code), offset);
    return font;
}

// Glyph sizes by code, each glyph's rows a pattern.
byte_vector sized_font(const std::function<sci_glyph(int)>& size_of) {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        sci_glyph glyph = size_of(code);
        std::size_t rows =
            glyph.width > 0 ? std::size_t(glyph.height) * ((glyph.width + 7) / 8) : 0;
        glyph.rows.resize(rows, static_cast<std::uint8_t>(0x5A ^ code));
        font.glyphs[code] = glyph;
    }
    return font.build();
}

// 126 glyphs of 255 by 16 (512 bytes of rows each) and one 8 wide glyph whose
// height sets the image size: 235 rows make exactly 65,532 bytes.
byte_vector font_of_image_size(std::size_t image_size) {
    int last_height = static_cast<int>(image_size - 65532 + 235);
    return sized_font([last_height](int code) {
        if (code < 126) {
            return sci_glyph{255, 16, {}};
        }
        return code == 126 ? sci_glyph{8, last_height, {}} : sci_glyph{0, 0, {}};
    });
}

struct bad_input_case {
    const char* name;
    byte_vector font;
    int status;
    std::string message; // standard output after the banner
    bool error_line;     // one line on standard error
    effect on_temp_wfn;
};

std::vector<bad_input_case> font_cases() {
    byte_vector base = base_font();
    std::vector<bad_input_case> cases = {
        {"empty file", {}, 1, not_valid, false, effect::kept},
        {"one byte, the marker", {0x87}, 1, wrong_type, false, effect::kept},
        {"one byte, not the marker", {0x00}, 1, not_valid, false, effect::kept},
        {"wrong marker",
         [] {
             byte_vector font = base_font();
             font[0] = 0x86;
             return font;
         }(),
         1, not_valid, false, effect::kept},
        {"count 0", with_count(0), 1, wrong_type, false, effect::kept},
        {"count 255", with_count(255), 1, wrong_type, false, effect::kept},
        {"count 256", with_count(256), 1, wrong_type, false, effect::kept},
        {"count 0x8000, 128 byte-swapped", with_count(0x8000), 1, wrong_type, false, effect::kept},
        // Offsets count from position 2, modulo 65,536: these land in the
        // header, in the table, past the end and on the last bytes.
        {"offset 0xFFFE, the glyph at the marker", with_offset(65, 0xFFFE), 0, "", false,
         effect::converted},
        {"offset 0xFFFF", with_offset(66, 0xFFFF), 0, "", false, effect::converted},
        {"offset 0, the glyph at the count", with_offset(67, 0), 0, "", false, effect::converted},
        {"offset into the table", with_offset(68, 40), 0, "", false, effect::converted},
        {"offset past the end", with_offset(69, 0x7000), 0, "", false, effect::converted},
        {"offset 0x7FFE", with_offset(70, 0x7FFE), 0, "", false, effect::converted},
        {"offset 0x8000", with_offset(71, 0x8000), 0, "", false, effect::converted},
        {"offset 0xFFFD", with_offset(72, 0xFFFD), 0, "", false, effect::converted},
        {"offset of the last byte, height cut",
         with_offset(73, static_cast<std::uint16_t>(base.size() - 3)), 0, "", false,
         effect::converted},
        {"every glyph 255 by 255", sized_font([](int) {
             return sci_glyph{255, 255, {}};
         }),
         1, "", true, effect::kept},
        {"an image of exactly 65,532 bytes", font_of_image_size(65532), 0, "", false,
         effect::converted},
        {"an image of 65,533 bytes", font_of_image_size(65533), 1, "", true, effect::kept},
    };
    // The header cut after each of its fields and within them.
    for (std::size_t size : {1, 2, 4, 5}) {
        cases.push_back(
            {"header cut to 1 to 5 bytes", prefix(base, size), 1, wrong_type, false, effect::kept});
    }
    for (std::size_t size : {6, 7, 8, 9, 10, 100, 263, 264}) {
        cases.push_back(
            {"header cut in the offsets", prefix(base, size), 0, "", false, effect::converted});
    }
    return cases;
}

struct run_outcome {
    std::string argument; // the font as typed
    program_result result;
    byte_vector temp_wfn;
    std::vector<std::string> files; // the directory's names after the run
};

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_outcome(const run_outcome& run, int status, const std::string& message, bool error_line,
                    effect on_temp_wfn, const byte_vector& font) {
    EXPECT_EQ(run.result.status, status);
    EXPECT_EQ(run.result.out, glymmer_banner + message);
    if (error_line) {
        EXPECT_FALSE(run.result.err.empty());
        EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1)
            << run.result.err;
        EXPECT_EQ(run.result.err.back(), '\n');
    } else if (status == 0) {
        EXPECT_EQ(run.result.err, headless_sheet_stderr(run.argument, font));
    } else {
        EXPECT_EQ(run.result.err, check_failure_line(run.argument, font));
    }
    if (on_temp_wfn == effect::kept) {
        EXPECT_TRUE(run.temp_wfn == earlier_temp_wfn()) << "the earlier temp.wfn changed";
    } else {
        byte_vector image = expected_wgt_image(font.data(), font.size());
        EXPECT_TRUE(run.temp_wfn == image)
            << "temp.wfn of " << run.temp_wfn.size() << " bytes, wanted " << image.size();
    }
}

run_outcome run_in(const temp_dir& dir, const std::string& argument) {
    run_outcome run;
    run.argument = argument;
    run.result = run_glymmer_binary(dir.path(), {argument});
    run.temp_wfn = read_file(dir / "temp.wfn");
    run.files = names_in(dir.path());
    return run;
}

TEST(bad_input, fonts_give_their_outcome_and_lose_nothing) {
    for (const bad_input_case& c : font_cases()) {
        SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.font.size()) + " bytes)");
        temp_dir dir;
        write_file(dir / "font.001", c.font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        run_outcome run = run_in(dir, "font.001");
        expect_outcome(run, c.status, c.message, c.error_line, c.on_temp_wfn, c.font);
        EXPECT_EQ(run.files, (std::vector<std::string>{"font.001", "temp.wfn"}))
            << "a temporary was left behind";
    }
}

// A font that is itself named temp.wfn, or reached there through a link, is
// the input: its conversion is refused rather than written over it.
TEST(bad_input, font_named_temp_wfn_is_not_written_over) {
    byte_vector font = sized_font([](int code) { return sci_glyph{24 + code % 8, 30, {}}; });
    struct same_file_case {
        const char* name;
        const char* argument;
        bool linked; // temp.wfn a hard link to the font, under another name
    };
    const same_file_case cases[] = {
        {"the font named temp.wfn", "temp.wfn", false},
        {"the font named ./temp.wfn", "./temp.wfn", false},
        {"temp.wfn a hard link to the font", "font.001", true},
    };
    for (const same_file_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "temp.wfn", font);
        if (c.linked) {
            fs::create_hard_link(dir / "temp.wfn", dir / "font.001");
        }
        program_result run = run_glymmer_binary(dir.path(), {c.argument});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, glymmer_banner);
        EXPECT_EQ(run.err, "glymmer: cannot write temp.wfn: it is the input font\n");
        EXPECT_TRUE(read_file(dir / "temp.wfn") == font) << "the font was written over";
        EXPECT_EQ(names_in(dir.path()).size(), c.linked ? 2u : 1u) << "a temporary was left";
    }
}

// Paths that are no regular file, and paths that are long or hold bytes a
// careless printf or a fixed buffer would trip on.
struct path_case {
    const char* name;
    std::function<std::string(const temp_dir&)> make_path; // the argument to pass
    int status;
    std::function<std::string(const std::string&)> message; // given the argument
    effect on_temp_wfn;
    std::string reason; // the reason on standard error of a path that is no font
    // The argument as messages show it, where it is not shown as typed.
    std::string shown = "";
};

std::string not_found(const std::string& argument) {
    return "input file '" + argument + "' not found\n";
}

// A relative path of exactly `length` characters below dir, its directories
// made, ending in `name`.
std::string long_path(const temp_dir& dir, std::size_t length, const std::string& name) {
    std::string path;
    while (path.size() + 200 + name.size() < length) {
        path += std::string(199, 'd') + "/";
        fs::create_directory(dir / path);
    }
    std::size_t last = length - path.size() - name.size();
    path += std::string(last - 1, 'e') + "/";
    fs::create_directory(dir / path);
    return path + name;
}

std::vector<path_case> path_cases() {
    return {
        {"a directory",
         [](const temp_dir& dir) {
             fs::create_directory(dir / "fonts");
             return std::string("fonts");
         },
         1, [](const std::string&) { return std::string(not_valid); }, effect::kept,
         "it is a folder, not a font"},
        {"the null device", [](const temp_dir&) { return std::string("/dev/null"); }, 1,
         [](const std::string&) { return std::string(not_valid); }, effect::kept,
         "not a valid SCI font: it does not begin with the marker 0x87"},
        {"a missing path of 4,000 characters",
         [](const temp_dir& dir) { return long_path(dir, 4000, "missing.001"); }, 1, not_found,
         effect::kept, std::strerror(ENOENT)},
        {"a font at a path of 4,000 characters",
         [](const temp_dir& dir) {
             std::string path = long_path(dir, 4000, "font.001");
             write_file(dir / path, base_font());
             return path;
         },
         0, [](const std::string&) { return std::string(); }, effect::converted, ""},
        {"a missing path with conversions and high bytes",
         [](const temp_dir&) { return std::string("%s%n%d%%\x80\xff\xc3\xa9%.001"); }, 1,
         [](const std::string&) { return not_found("%s%n%d%%\\200\\377\xc3\xa9%.001"); },
         effect::kept, std::strerror(ENOENT), "%s%n%d%%\\200\\377\xc3\xa9%.001"},
        {"a font whose name holds conversions and high bytes",
         [](const temp_dir& dir) {
             std::string name = "%s%n%x\x80\xfe\xc3\xa9%.001";
             write_file(dir / name, base_font());
             return name;
         },
         0, [](const std::string&) { return std::string(); }, effect::converted, ""},
    };
}

TEST(bad_input, paths_give_a_clear_message_and_lose_nothing) {
    for (const path_case& c : path_cases()) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        std::string argument = c.make_path(dir);
        run_outcome run = run_in(dir, argument);
        expect_outcome(run, c.status, c.message(argument), !c.reason.empty(), c.on_temp_wfn,
                       base_font());
        if (!c.reason.empty()) {
            std::string shown = c.shown.empty() ? argument : c.shown;
            EXPECT_EQ(run.result.err, "glymmer: " + shown + ": " + c.reason + "\n");
        }
    }
}

// The title of a long path is cut to what the formatting holds, and neither
// the '%' nor the high bytes of the path are taken for anything but
// characters. Run in this process, so that the sheet itself can be compared.
TEST(bad_input, long_path_with_conversions_gives_a_cut_title) {
    std::string component;
    while (component.size() < 190) {
        component += "ab%s%n\x80\xffz%";
    }
    std::string path;
    while (path.size() + component.size() + 10 < 4000) {
        path += component + "/";
    }
    path += std::string(4000 - path.size() - 8, 'q') + "/f%s.001";
    ASSERT_EQ(path.size(), 4000u);
    byte_vector font = base_font();
    EXPECT_EQ(check_sheet_run(font.data(), font.size(), path), "");
}

// Writes the bytes into the FIFO once the program has opened it for reading,
// and gives up when told to stop.
void feed_fifo(const fs::path& fifo, const byte_vector& bytes, const std::atomic<bool>& stop) {
    while (!stop) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break; // the reader went away
            }
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        return;
    }
}

// A FIFO is opened like any file: the open waits for a writer, as cat's does.
// It cannot seek, so the reader takes its bytes into memory first; a font
// that comes through one converts exactly as from a file.
TEST(bad_input, fifo_is_read_as_it_comes) {
    struct fifo_case {
        const char* name;
        byte_vector bytes;
        int status;
        std::string message;
        effect on_temp_wfn;
    };
    const fifo_case cases[] = {
        {"no font", {0x12, 0x34}, 1, not_valid, effect::kept},
        {"a font", base_font(), 0, "", effect::converted},
        {"a font cut in its header", prefix(base_font(), 5), 1, wrong_type, effect::kept},
    };
    // The writer may find the FIFO closed; the test process must live on, and
    // gets its disposition back afterwards, since the programs that later
    // tests start would keep the signal ignored across exec.
    void (*earlier_pipe)(int) = signal(SIGPIPE, SIG_IGN);
    for (const fifo_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        ASSERT_EQ(mkfifo((dir / "font.fifo").c_str(), 0600), 0);
        std::atomic<bool> stop = false;
        std::thread writer(feed_fifo, dir / "font.fifo", c.bytes, std::cref(stop));
        run_outcome run = run_in(dir, "font.fifo");
        stop = true;
        writer.join();
        expect_outcome(run, c.status, c.message, false, c.on_temp_wfn, c.bytes);
    }
    signal(SIGPIPE, earlier_pipe);
}

} // namespace
