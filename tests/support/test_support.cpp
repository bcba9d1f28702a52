#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

const char glymmer_banner[] = "GLYMMER: Display a SCI font, by the GLYMMER authors\n";
const char glymmer_usage[] =
    "\nUsage: GLYMMER font.xxx\n"
    "\nWhere FONT.XXX is a file extracted by a SCI Decoder.\n"
    "That is an SCI font resource in a file of its own, as an SCI resource\n"
    "extraction tool or glymmer --extract saves it; GAME/font.N reads font N\n"
    "straight from the game in the folder GAME (glymmer --list GAME lists them).\n";
const char headless_notice[] = "glymmer: no display or terminal to show the sheet on; "
                               "--png FILE FONT saves it as a picture\n";

temp_dir::temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "glymmer-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

byte_vector read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return byte_vector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const byte_vector& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

bool file_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

namespace {

// Both runners: standard input is the file of stdin_bytes, or with
// hold_input_open a pipe whose write end this process keeps until the end.
program_result run_binary(const fs::path& dir, std::vector<std::string> argv_strings,
                          const std::string& stdin_bytes, int timeout_seconds,
                          long long file_size_limit, bool hold_input_open) {
    temp_dir io;
    fs::path in_path = io / "stdin";
    fs::path out_path = io / "stdout";
    fs::path err_path = io / "stderr";
    write_file(in_path, byte_vector(stdin_bytes.begin(), stdin_bytes.end()));

    std::vector<char*> argv;
    for (auto& arg : argv_strings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int input_pipe[2] = {-1, -1};
    if (hold_input_open && pipe(input_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        int in = hold_input_open ? input_pipe[0] : open(in_path.c_str(), O_RDONLY);
        if (hold_input_open) {
            close(input_pipe[1]);
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (file_size_limit != no_file_size_limit) {
            // Without this the kernel ends the process at the limit instead
            // of failing the write; an ignored signal stays ignored in exec.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execv(argv[0], argv.data());
        _exit(127);
    }

    if (hold_input_open) {
        close(input_pipe[0]);
    }
    int wait_status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (waitpid(pid, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    if (hold_input_open) {
        close(input_pipe[1]);
    }

    program_result result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    return result;
}

// The program's command line for these arguments.
std::vector<std::string> with_program(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {GLYMMER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

} // namespace

program_result run_shell(const fs::path& dir, const std::string& script, bool private_mounts,
                         int timeout_seconds) {
    std::vector<std::string> argv = {"/bin/sh", "-c", script};
    if (private_mounts) {
        argv.insert(argv.begin(), {"unshare", "-m", "--propagation", "private"});
        argv[0] = "/usr/bin/unshare";
    }
    setenv("GLYMMER", GLYMMER_BINARY, 1);
    return run_binary(dir, argv, "", timeout_seconds, no_file_size_limit, false);
}

bool private_mounts_allowed() {
    static const bool allowed = [] {
        temp_dir dir;
        program_result probe = run_shell(
            dir.path(), "mount -t tmpfs glymmer-probe \"$PWD\" && touch \"$PWD/x\"", true, 20);
        return probe.status == 0 && !file_exists(dir / "x");
    }();
    return allowed;
}

program_result run_glymmer_binary(const fs::path& dir, const std::vector<std::string>& args,
                                  const std::string& stdin_bytes, int timeout_seconds,
                                  long long file_size_limit) {
    return run_binary(dir, with_program(args), stdin_bytes, timeout_seconds, file_size_limit,
                      false);
}

program_result run_glymmer_binary_input_open(const fs::path& dir,
                                             const std::vector<std::string>& args,
                                             int timeout_seconds) {
    return run_binary(dir, with_program(args), "", timeout_seconds, no_file_size_limit, true);
}

int glyphs_past_end(const byte_vector& sci) {
    std::size_t length = sci.size();
    int count = 0;
    for (std::size_t code = 0; code < 128; ++code) {
        std::size_t entry = sci_offsets_at + 2 * code;
        if (entry + 2 > length) {
            ++count;
            continue;
        }
        std::size_t at = (get_le16(sci, entry) + 2u) % 65536u;
        if (at + 2 > length) {
            ++count;
            continue;
        }
        std::size_t rows = (sci[at] + 7u) / 8u * sci[at + 1];
        count += at + 2 + rows > length ? 1 : 0;
    }
    return count;
}

std::string past_end_warning(const std::string& font_as_typed, int past_end) {
    if (past_end == 0) {
        return "";
    }
    return "glymmer: warning: " + font_as_typed + ": " + std::to_string(past_end) +
           " of the 128 glyphs " + (past_end == 1 ? "reaches" : "reach") +
           " past the end of the file\n";
}

std::string headless_sheet_stderr(const std::string& font_as_typed, const byte_vector& sci) {
    return past_end_warning(font_as_typed, glyphs_past_end(sci)) + headless_notice;
}

byte_vector stepped_bytes(std::size_t count, unsigned first, unsigned step) {
    byte_vector bytes(count);
    for (std::size_t at = 0; at < count; ++at) {
        bytes[at] = static_cast<std::uint8_t>(first + step * at);
    }
    return bytes;
}

void put_le16(byte_vector& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) {
        bytes.resize(at + 2);
    }
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t get_le16(const byte_vector& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::string check_failure_line(const std::string& font_as_typed, const byte_vector& font) {
    const std::string start = "glymmer: " + font_as_typed;
    if (font.empty() || font[0] != 0x87) {
        return start + ": not a valid SCI font: it does not begin with the marker 0x87\n";
    }
    if (font.size() < sci_count_at + 2) {
        return start + ": too short to hold its character count\n";
    }
    int count = get_le16(font, sci_count_at);
    if (count == 128) {
        return "";
    }
    if (count < 1 || count > 256) {
        return start + ": a font of " + std::to_string(count) +
               " characters; an SCI font has 1 to 256\n";
    }
    return start + " has " + std::to_string(count) +
           " characters; --chart shows fonts of 1 to 256, and --text, --bdf, --extract and --list "
           "take them\n";
}

byte_vector sci_font_builder::build() const {
    byte_vector bytes(sci_header_bytes, 0);
    bytes[0] = marker;
    put_le16(bytes, sci_count_at, count);
    for (std::size_t code = 0; code < glyphs.size() && code < 128; ++code) {
        const sci_glyph& glyph = glyphs[code];
        // Offsets count from file position 2.
        put_le16(bytes, sci_offsets_at + 2 * code, static_cast<std::uint16_t>(bytes.size() - 2));
        bytes.push_back(static_cast<std::uint8_t>(glyph.width));
        bytes.push_back(static_cast<std::uint8_t>(glyph.height));
        bytes.insert(bytes.end(), glyph.rows.begin(), glyph.rows.end());
    }
    return bytes;
}

byte_vector noisy_font(std::uint32_t seed) {
    sci_font_builder font;
    std::uint32_t state = seed;
    for (sci_glyph& glyph : font.glyphs) {
        glyph.width = 16;
        glyph.height = 16;
        glyph.rows.resize(32);
        for (std::uint8_t& row_byte : glyph.rows) {
            state = state * 1103515245u + 12345u;
            row_byte = static_cast<std::uint8_t>(state >> 16);
        }
    }
    return font.build();
}

std::vector<fs::path> shared_fonts(const std::string& kind) {
    std::vector<fs::path> fonts;
    fs::path folder = source_dir() / ".." / "shared" / "fonts" / kind;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return fonts;
    }
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind("font.", 0) == 0) {
            fonts.push_back(entry.path());
        }
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

fs::path source_dir() {
    return fs::path(GLYMMER_SOURCE_DIR);
}
