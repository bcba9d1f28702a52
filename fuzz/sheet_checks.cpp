// The sheet target's checks: a whole headless run of the program on
// arbitrary bytes, its temp.wfn and its sheet against the expected ones.
#include "fuzz/fuzz_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/file_io.h"
#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "driver/glymmer.h"
#include "fuzz/check_support.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

// ---- The whole program ---------------------------------------------------

// The sheet of a converted font, laid out as the program must lay it out,
// into a frame that the caller keeps from one input to the next. Each glyph
// is looked up once, for its drawing and its advance alike.
void draw_expected_sheet(const std::vector<std::uint8_t>& image, const std::string& title,
                         std::vector<std::uint8_t>& frame) {
    frame.assign(frame_buffer_bytes, 0);
    ref_font font{image.data(), image.size()};
    ref_clip clip{0, 0, screen_width - 1, screen_height - 1};
    const std::uint8_t color = 15;
    draw_reference_text(frame.data(), clip, color, font, 1, 1, title.c_str());
    const int row_distance = reference_text_height("ZtramgyqIHGJSL", font) + 2;
    std::int16_t x = 1;
    std::int16_t y = 20;
    for (int code = 0; code < 128; ++code) {
        // The glyph string is the format itself; as a format, a lone "%" is
        // drawn as it stands, like every other single character. Code 0 is
        // the empty string: nothing drawn, no advance but the gap.
        unsigned advance = 0;
        if (code != 0) {
            ref_glyph glyph = find_reference_glyph(font, code);
            draw_found_glyph(frame.data(), clip, color, font, glyph, code, x, y);
            advance = glyph.width;
        }
        x = wrap16(x + int(advance) + 1);
        if (x >= 300) {
            x = 0;
            y = wrap16(y + row_distance);
        }
        if (y >= 190) {
            break;
        }
    }
}

const std::vector<std::uint8_t>& earlier_temp_wfn() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> earlier(300);
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            earlier[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        return earlier;
    }();
    return bytes;
}

bool write_whole_file(const std::filesystem::path& path, const std::uint8_t* data,
                      std::size_t size) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return false;
    }
    bool written = write_all(file, data, size);
    return close(file) == 0 && written;
}

// The file into bytes, which keep their room from one call to the next;
// empty when there is no such file. No run leaves a temp.wfn longer than a
// WGT font file can be.
void read_back_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    read_whole_file(file, wgt_font_max_bytes, &bytes);
    close(file);
}

// The key of a headless run is a byte of standard input; its end counts as a
// key, so /dev/null ends every sheet at once.
void redirect_stdin_from_null() {
    static bool done = false;
    if (done) {
        return;
    }
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0) {
        std::perror("/dev/null");
        std::abort();
    }
    close(null);
    done = true;
}

int run_program_in(const std::filesystem::path& dir, const char* font_name) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
    std::string program = "glymmer";
    std::string argument = font_name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    choose_display(display_headless);
    int status = run_glymmer(2, argv);
    std::fflush(stdout);
    if (chdir(cwd) != 0) {
        std::perror("chdir");
        std::abort();
    }
    return status;
}

} // namespace

std::string check_sheet_input(const std::uint8_t* data, std::size_t size) {
    return check_sheet_run(data, size, "font.bin");
}

std::string check_sheet_run(const std::uint8_t* data, std::size_t size,
                            const std::string& font_path) {
    redirect_stdin_from_null();
    static const std::filesystem::path dir = scratch_dir("sheet");
    std::error_code error;
    // The two files of the last run are written over in place, which is
    // cheaper than making them anew; anything else goes.
    std::filesystem::path font_file = dir / font_path;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path() != font_file && entry.path().filename() != wgt_font_file_name) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
    std::filesystem::create_directories(font_file.parent_path(), error);
    std::filesystem::path temp_wfn = dir / wgt_font_file_name;
    if (!write_whole_file(font_file, data, size) ||
        !write_whole_file(temp_wfn, earlier_temp_wfn().data(), earlier_temp_wfn().size())) {
        return "cannot write the input files";
    }

    // What the run left, and what it should have left, in buffers that keep
    // their room from one input to the next.
    static std::vector<std::uint8_t> frame;
    static std::vector<std::uint8_t> written;
    static std::vector<std::uint8_t> image;
    static std::vector<std::uint8_t> sheet;
    // The frame is forgotten first, so that an earlier input's cannot pass
    // for this one's.
    frame_buffer = nullptr;
    int status = run_program_in(dir, font_path.c_str());
    frame.clear();
    frame_view drawn = drawn_frame();
    if (drawn.pixels != nullptr) {
        frame.assign(drawn.pixels, drawn.pixels + frame_buffer_bytes);
    }
    restore_text_mode();

    read_back_file(temp_wfn, written);
    std::string failure;
    int check = expected_sci_check(data, size);
    bool refused = check != 0;
    if (!refused) {
        expected_layout layout = lay_out_expected_image(data, size);
        refused = layout.image_size > max_image_bytes;
        if (!refused) {
            fill_expected_image(data, size, layout, image);
        }
    }
    std::size_t files = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error);
         it != std::filesystem::directory_iterator(); ++it) {
        ++files;
    }

    if (refused) {
        // Refused: nothing lost, nothing left behind, nothing shown.
        if (status != 1) {
            failure = describe("status of a refused font", status, 1);
        } else if (written != earlier_temp_wfn()) {
            failure = "a refused font changed the earlier temp.wfn";
        } else if (files != 2) {
            failure = "a refused font left " + std::to_string(files - 2) + " files behind";
        } else if (!frame.empty()) {
            failure = "a refused font entered graphics mode";
        }
    } else if (status != 0) {
        failure = describe("status of a converted font", status, 0);
    } else if (written != image) {
        failure = "temp.wfn: " + compare_images(written, image);
    } else if (files != 2) {
        failure = "a converted font left " + std::to_string(files - 2) + " extra files";
    } else if (frame.empty()) {
        failure = "the sheet never entered graphics mode";
    } else {
        // The title holds the path upper-cased, a to z only, and is cut where
        // the formatted text ends.
        std::string shown = font_path;
        for (char& c : shown) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        std::string title = "This is " + shown + ".";
        title.resize(std::min(title.size(), print_text_max_chars));
        draw_expected_sheet(image, title, sheet);
        if (frame != sheet) {
            std::size_t at = 0;
            while (frame[at] == sheet[at]) {
                ++at;
            }
            failure = "sheet pixel (" + std::to_string(at % screen_width) + ", " +
                      std::to_string(at / screen_width) + ") is " + std::to_string(frame[at]) +
                      ", wanted " + std::to_string(sheet[at]);
        }
    }
    return failure;
}
