// The draw target's checks: single glyphs, texts and measures drawn by the
// library against the reference renderer, guard bytes around the frame.
#include "fuzz/fuzz_checks.h"

#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/check_support.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

// ---- Drawing -------------------------------------------------------------

// Guard bytes on both sides of the frame catch a write just outside it; the
// whole block is compared after every operation.
constexpr std::size_t guard_bytes = 4096;

struct draw_program {
    const std::uint8_t* data;
    std::size_t size;
    unsigned byte(std::size_t at) const { return byte_at(data, size, at); }
    int word(std::size_t at) const { return int(word_at(data, size, at)); }
};

std::string describe_frame_difference(const std::vector<std::uint8_t>& got,
                                      const std::vector<std::uint8_t>& wanted) {
    std::size_t at = 0;
    while (got[at] == wanted[at]) {
        ++at;
    }
    long long pixel = static_cast<long long>(at) - static_cast<long long>(guard_bytes);
    std::string where = pixel < 0 || pixel >= frame_buffer_bytes
                            ? "guard byte " + std::to_string(pixel)
                            : "pixel (" + std::to_string(pixel % screen_width) + ", " +
                                  std::to_string(pixel / screen_width) + ")";
    return where + " is " + std::to_string(got[at]) + ", wanted " + std::to_string(wanted[at]);
}

std::string run_draw_operation(const draw_program& program, std::size_t at, const ref_font& font,
                               const font_image* image, const ref_clip& clip, std::uint8_t color,
                               std::vector<std::uint8_t>& block,
                               std::vector<std::uint8_t>& expected) {
    unsigned kind = program.byte(at) % 4;
    unsigned code_low = program.byte(at + 1);
    unsigned code_high = program.byte(at + 2);
    std::int16_t x = wrap16(program.word(at + 3));
    std::int16_t y = wrap16(program.word(at + 5));
    unsigned text_length = program.byte(at + 7);
    char text_bytes[9] = {};
    for (unsigned i = 0; i < 8 && i < text_length; ++i) {
        text_bytes[i] = static_cast<char>(program.byte(at + 8 + i));
    }
    const char* text = text_length == 0xFF ? nullptr : text_bytes;
    std::uint8_t* expected_frame = expected.data() + guard_bytes;
    // Only a failure needs the operation's name.
    auto name_of = [&] {
        return "operation " + std::to_string(kind) + " at (" + std::to_string(x) + ", " +
               std::to_string(y) + ")";
    };

    switch (kind) {
    case 0: {
        // Mostly the codes 0 to 255; with a high byte, the whole 16-bit range.
        int code = code_high == 0 ? int(code_low) : wrap16(int(code_low | (code_high << 8)));
        unsigned wanted = draw_reference_glyph(expected_frame, clip, color, font, code, x, y);
        unsigned got = draw_glyph(static_cast<std::int16_t>(code), x, y, image);
        if (got != wanted) {
            return name_of() + ", code " + std::to_string(code) + ": " +
                   describe("advance", got, wanted);
        }
        break;
    }
    case 1: {
        std::int16_t wanted = draw_reference_text(expected_frame, clip, color, font, x, y, text);
        draw_text(x, y, image, text);
        if (text_cursor_x != wanted) {
            return name_of() + ": " + describe("text_cursor_x", text_cursor_x, wanted);
        }
        break;
    }
    case 2: {
        std::uint16_t got = text_width(text, image);
        std::uint16_t wanted = reference_text_width(text, font);
        if (got != wanted) {
            return name_of() + ": " + describe("text_width", got, wanted);
        }
        break;
    }
    default: {
        std::uint16_t got = text_height(text, image);
        std::uint16_t wanted = reference_text_height(text, font);
        if (got != wanted) {
            return name_of() + ": " + describe("text_height", got, wanted);
        }
        break;
    }
    }
    if (block != expected) {
        return name_of() + ": " + describe_frame_difference(block, expected);
    }
    return {};
}

} // namespace

std::string check_draw_input(const std::uint8_t* data, std::size_t size) {
    draw_program program{data, size};
    bool no_font = program.byte(0) & 1;
    bool own_clip = program.byte(0) & 2;
    std::uint8_t color = static_cast<std::uint8_t>(program.byte(1));
    ref_clip clip{0, 0, screen_width - 1, screen_height - 1};
    if (own_clip) {
        // Any window on the frame, empty ones included (left past right).
        clip = {program.word(2) % screen_width, program.word(4) % screen_height,
                program.word(6) % screen_width, program.word(8) % screen_height};
    }
    std::size_t operations = program.byte(10) % (draw_max_operations + 1);

    // The font in a block of exactly its size, so that a read past its end
    // is a read outside the allocation.
    std::size_t font_size = size > draw_control_bytes ? size - draw_control_bytes : 0;
    std::unique_ptr<std::uint8_t[]> font_bytes(new std::uint8_t[font_size]);
    if (font_size > 0) {
        std::memcpy(font_bytes.get(), data + draw_control_bytes, font_size);
    }
    font_image image{font_size, font_bytes.get()};
    const font_image* font = no_font ? nullptr : &image;
    ref_font reference{no_font ? nullptr : font_bytes.get(), no_font ? 0 : font_size};

    // Every byte starts different from its neighbours and from most colours,
    // so that a stray write and a clear bit that wrote show. The pattern is
    // made once; both frames are reset to it for each input.
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(frame_buffer_bytes + 2 * guard_bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
        }
        return bytes;
    }();
    static std::vector<std::uint8_t> block;
    static std::vector<std::uint8_t> expected;
    block = pattern;
    expected = pattern;

    frame_buffer = block.data() + guard_bytes;
    clip_window = {static_cast<std::int16_t>(clip.left), static_cast<std::int16_t>(clip.top),
                   static_cast<std::int16_t>(clip.right), static_cast<std::int16_t>(clip.bottom)};
    set_text_color(color);
    std::string failure;
    if (text_color != color) {
        failure = describe("text_color", text_color, color);
    }
    for (std::size_t i = 0; i < operations && failure.empty(); ++i) {
        failure = run_draw_operation(program, 11 + i * draw_operation_bytes, reference, font, clip,
                                     color, block, expected);
    }
    // The program's own drawing state for whatever runs next in the process.
    frame_buffer = nullptr;
    clip_window = {0, 0, screen_width - 1, screen_height - 1};
    return failure;
}
