// Helpers shared by the tests: temporary directories, files, runs of the real
// program, SCI fonts built in code, and the real fonts beside the project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using byte_vector = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

byte_vector read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const byte_vector& bytes);
bool file_exists(const std::filesystem::path& path);

struct program_result {
    int status = -1; // the exit status, or 128 + signal number
    std::string out; // all of standard output
    std::string err; // all of standard error
};

// No limit on the size of the files a run writes.
inline constexpr long long no_file_size_limit = -1;

// Runs the glymmer binary with these arguments in directory dir, standard input
// fed from stdin_bytes, and no display in the environment, so the run is
// headless. Killed after timeout_seconds. With a file_size_limit, every file
// the run writes stops at that many bytes and the write past it fails with
// EFBIG, even for root, who may write to any directory; keep the limit above
// what the run prints.
program_result run_glymmer_binary(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args,
                                  const std::string& stdin_bytes = "", int timeout_seconds = 60,
                                  long long file_size_limit = no_file_size_limit);

// The same run with standard input a pipe that stays open, neither giving a
// byte nor ending, until the program has ended: a run that waits for a key
// is killed at the timeout.
program_result run_glymmer_binary_input_open(const std::filesystem::path& dir,
                                             const std::vector<std::string>& args,
                                             int timeout_seconds = 60);

// Runs the shell script with sh -c in directory dir, with the program's path
// in the environment variable GLYMMER, no display, standard input empty, and
// the script's standard output and error captured. With private_mounts the
// shell runs in a mount namespace of its own (unshare -m), where it may
// mount over /dev or /proc without touching the machine's.
program_result run_shell(const std::filesystem::path& dir, const std::string& script,
                         bool private_mounts = false, int timeout_seconds = 60);

// True when run_shell can give a script mounts of its own here: unshare
// exists and this process may use it (skip the test otherwise).
bool private_mounts_allowed();

// The program's banner line, as every run prints it first.
extern const char glymmer_banner[];

// The usage text after the banner: the DOS program's lines first, then
// where fonts come from today.
extern const char glymmer_usage[];

// The line on standard error of a run whose sheet no screen could show.
extern const char headless_notice[];

// The glyphs of an SCI font file whose offsets entry, size bytes or row bytes
// lie at or past the end of the file, counted from the bytes alone.
int glyphs_past_end(const byte_vector& sci);

// The warning of a run on the font named as typed with that many glyphs past
// its end; empty for 0.
std::string past_end_warning(const std::string& font_as_typed, int past_end);

// Standard error of a headless run that reached the sheet of these SCI bytes:
// the warning for glyphs past the end, if any, then the headless notice.
std::string headless_sheet_stderr(const std::string& font_as_typed, const byte_vector& sci);

// The line on standard error beside the DOS message of a sheet run whose font
// the check refused (no marker, no count, a count other than 128: for 1 to
// 256 it names the options that take it); empty for a font of 128.
std::string check_failure_line(const std::string& font_as_typed, const byte_vector& font);

// One glyph of an SCI font as a test writes it.
struct sci_glyph {
    int width = 0;
    int height = 0;
    byte_vector rows; // height * ceil(width / 8) bytes, or any bytes a case wants
};

// An SCI font built in code. build() lays the glyphs out after the offsets
// table, in code order, and fills in their offsets; a case may then change any
// field of the result.
struct sci_font_builder {
    std::uint8_t marker = 0x87;
    std::uint16_t count = 128;
    std::vector<sci_glyph> glyphs = std::vector<sci_glyph>(128);

    byte_vector build() const;
};

// A font of 128 glyphs of 16x16 pixels of noise from the seed: a sheet that
// packs to many KB, so that its pictures need memory and bytes.
byte_vector noisy_font(std::uint32_t seed);

// Offsets of the fields of an SCI font file.
inline constexpr std::size_t sci_count_at = 4;
inline constexpr std::size_t sci_offsets_at = 8;
inline constexpr std::size_t sci_header_bytes = 8 + 256;

// count bytes that start at first and grow by step, wrapping at 256: values
// chosen so that a shifted, dropped or repeated byte shows.
byte_vector stepped_bytes(std::size_t count, unsigned first, unsigned step);

void put_le16(byte_vector& bytes, std::size_t at, std::uint16_t value);
std::uint16_t get_le16(const byte_vector& bytes, std::size_t at);

// The real fonts beside the project (valid or damaged); empty where the folder
// is absent, in which case the test should GTEST_SKIP.
std::vector<std::filesystem::path> shared_fonts(const std::string& kind);

// The project's source tree.
std::filesystem::path source_dir();
