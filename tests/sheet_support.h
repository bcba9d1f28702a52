// Helpers of the font sheet tests: a whole sheet or run shown in this process
// on the headless screen, and what a sheet should look like, worked out from
// the glyphs alone (every set bit of every glyph painted where the sheet's
// layout puts it) to compare the frame buffer with.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "convert/sci_font.h"
#include "driver/glymmer.h"
#include "support/test_support.h"
#include "textgfx/display.h"
#include "textgfx/screen.h"

// Runs body with dir as the working directory and standard input read from
// /dev/null, so that the headless key read meets the end of its input at once
// whether the tests run on a terminal or not. Returns a copy of the frame as
// body left it, empty when body drew nothing: the frame is forgotten first,
// so that an earlier run's cannot pass for this one's.
inline byte_vector run_headless_in(const std::filesystem::path& dir,
                                   const std::function<void()>& body) {
    std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    int saved_stdin = dup(STDIN_FILENO);
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    close(null_input);

    choose_display(display_headless);
    frame_buffer = nullptr;
    body();
    byte_vector frame;
    frame_view drawn = drawn_frame();
    if (drawn.pixels != nullptr) {
        frame.assign(drawn.pixels, drawn.pixels + frame_buffer_bytes);
    }
    restore_text_mode();
    choose_display(display_auto);

    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    std::clearerr(stdin);
    std::filesystem::current_path(old_dir);
    return frame;
}

// One glyph as a font file stores it: rows top to bottom, ceil(width / 8)
// bytes each, bit 7 the leftmost pixel.
struct model_glyph {
    int width = 0;
    int height = 0;
    byte_vector rows;
};

using model_font = std::array<model_glyph, 128>;

// Runs the whole program in this process on a copy of the SCI font named name
// in dir, as `glymmer name` would run there. Returns the frame buffer that the
// sheet left and sets status to the program's exit status.
inline byte_vector run_program_on_copy(const temp_dir& dir, const std::filesystem::path& font,
                                       const std::string& name, int& status) {
    std::filesystem::copy_file(font, dir / name);
    std::string program = "glymmer";
    std::string argument = name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    return run_headless_in(dir.path(), [&] { status = run_glymmer(2, argv); });
}

inline constexpr int model_width = 320;
inline constexpr int model_height = 200;
inline constexpr std::uint8_t model_ink = 15;

inline byte_vector blank_model_frame() {
    return byte_vector(model_width * model_height, 0);
}

// Paints the glyph's set bits with its top-left pixel at (x, y); pixels off
// the screen are dropped.
inline void paint_model_glyph(byte_vector& frame, const model_glyph& glyph, int x, int y) {
    int row_bytes = (glyph.width + 7) / 8;
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            std::size_t at = static_cast<std::size_t>(row * row_bytes + column / 8);
            bool ink = at < glyph.rows.size() && ((glyph.rows[at] >> (7 - column % 8)) & 1) != 0;
            int px = x + column;
            int py = y + row;
            if (ink && px >= 0 && px < model_width && py >= 0 && py < model_height) {
                frame[static_cast<std::size_t>(py * model_width + px)] = model_ink;
            }
        }
    }
}

// The title at (1, 1), then codes 0 to 127 from (1, 20), each one pixel after
// the glyph before; a row ends once x reaches 300, the next starts at x = 0,
// lower by the tallest of the probe letters plus 2; nothing from y = 190 on.
inline byte_vector model_sheet(const model_font& font, const std::string& title) {
    byte_vector frame = blank_model_frame();
    int x = 1;
    for (unsigned char ch : title) {
        paint_model_glyph(frame, font.at(ch), x, 1);
        x += font.at(ch).width;
    }

    int probe_height = 0;
    for (unsigned char ch : std::string("ZtramgyqIHGJSL")) {
        probe_height = std::max(probe_height, font.at(ch).height);
    }

    x = 1;
    int y = 20;
    for (int code = 0; code < 128; ++code) {
        // Code 0 is the empty string: nothing drawn, and only the gap.
        if (code != 0) {
            paint_model_glyph(frame, font[code], x, y);
            x += font[code].width;
        }
        x += 1;
        if (x >= 300) {
            x = 0;
            y += probe_height + 2;
        }
        if (y >= 190) {
            break;
        }
    }
    return frame;
}

// The glyphs of an SCI font file, read straight from its bytes: the offset of
// code c at 8 + 2c counts from file position 2, and there the glyph's width
// byte, height byte and rows. Empty problem when every glyph lies in the file.
inline model_font read_sci_model(const byte_vector& bytes, std::string& problem) {
    model_font font;
    problem.clear();
    if (bytes.size() < 8 + 256) {
        problem = "no room for the offsets table";
        return font;
    }
    for (int code = 0; code < 128; ++code) {
        std::size_t at = get_le16(bytes, 8 + 2 * static_cast<std::size_t>(code)) + 2u;
        if (at + 2 > bytes.size()) {
            problem = "the size of code " + std::to_string(code) + " lies past the end";
            return font;
        }
        model_glyph& glyph = font[code];
        glyph.width = bytes[at];
        glyph.height = bytes[at + 1];
        std::size_t row_bytes = (static_cast<std::size_t>(glyph.width) + 7) / 8;
        std::size_t end = at + 2 + row_bytes * static_cast<std::size_t>(glyph.height);
        if (end > bytes.size()) {
            problem = "the rows of code " + std::to_string(code) + " run past the end";
            return font;
        }
        glyph.rows.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return font;
}

// The title of the sheet for a font file named name, its letters upper-cased.
inline std::string sheet_title(std::string name) {
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return "This is " + name + ".";
}

inline std::size_t count_ink(const byte_vector& frame) {
    std::size_t ink = 0;
    for (std::uint8_t pixel : frame) {
        ink += pixel != 0 ? 1 : 0;
    }
    return ink;
}

// The first pixel where two frames differ, as "(x, y): got a, want b", or an
// empty string when they are the same.
inline std::string first_difference(const byte_vector& got, const byte_vector& want) {
    if (got.size() != want.size()) {
        return "frame sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    }
    for (std::size_t at = 0; at < got.size(); ++at) {
        if (got[at] != want[at]) {
            // A stream, not string concatenation: g++ 12 at -O3 wrongly
            // reports an overlapping copy for "(" + std::to_string(...).
            std::ostringstream where;
            where << "(" << at % model_width << ", " << at / model_width << "): got "
                  << int(got[at]) << ", want " << int(want[at]);
            return where.str();
        }
    }
    return "";
}
