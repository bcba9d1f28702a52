// Micro-benchmarks of the program's phases: the conversion of each real font,
// font loading, the whole sheet drawn into the headless frame, single
// glyphs at three sizes with and without clipping, glyph lookup and text
// measurement. bench/run prints them with --micro.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "sheet/font_sheet.h"
#include "textgfx/display.h"
#include "textgfx/font_file.h"
#include "textgfx/glyph.h"
#include "textgfx/screen.h"
#include "textgfx/text.h"

namespace {

// Every code from space to tilde: a line of text as long as the sheet's rows.
const char printable_text[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Each glyph benchmark draws the code that the square fonts give a shape to.
constexpr std::int16_t drawn_code = 65;

void enter_headless_screen() {
    enter_graphics_mode();
    set_text_color(15);
}

void convert_in_memory(benchmark::State& state, const std::filesystem::path& font) {
    for (auto _ : state) {
        sci_font value;
        check_sci_font(font.c_str(), &value);
        std::vector<std::uint8_t> image = build_wgt_image(value);
        benchmark::DoNotOptimize(image.data());
    }
}

void convert_to_file(benchmark::State& state, const std::filesystem::path& font) {
    for (auto _ : state) {
        sci_font value;
        check_sci_font(font.c_str(), &value);
        wgt_write_result result = convert_sci_font(value);
        benchmark::DoNotOptimize(result.status);
        close(result.font_file);
    }
}

void load_font(benchmark::State& state, const std::filesystem::path& font) {
    if (!convert_to_temp_wfn(font)) {
        state.SkipWithError("the font does not convert");
        return;
    }
    for (auto _ : state) {
        std::vector<std::uint8_t> loaded;
        load_font_file(wgt_font_file_name, &loaded);
        // Passed as a value: under g++ with AddressSanitizer, the read-write
        // form of DoNotOptimize on this local left a stack address in it.
        benchmark::DoNotOptimize(static_cast<const void*>(loaded.data()));
    }
}

// The program's own sheet, loading included.
void show_sheet(benchmark::State& state, const std::filesystem::path& font) {
    if (!convert_to_temp_wfn(font)) {
        state.SkipWithError("the font does not convert");
        return;
    }
    std::string argument = font.filename().string();
    std::vector<char> writable(argument.begin(), argument.end());
    writable.push_back('\0');
    for (auto _ : state) {
        int font_file = open(wgt_font_file_name, O_RDONLY | O_CLOEXEC);
        show_font_sheet(font_file, writable.data());
        close(font_file);
        benchmark::ClobberMemory();
    }
}

// The sheet's drawing alone, with the font loaded once: the same calls in the
// same layout as show_font_sheet makes them.
void draw_sheet(benchmark::State& state, const std::filesystem::path& font) {
    if (!convert_to_temp_wfn(font)) {
        state.SkipWithError("the font does not convert");
        return;
    }
    std::vector<std::uint8_t> bytes;
    load_font_file(wgt_font_file_name, &bytes);
    font_image view = view_font_image(bytes);
    const font_image* loaded = &view;
    std::string title = font.filename().string();
    for (auto _ : state) {
        enter_graphics_mode();
        set_text_color(15);
        print_text(1, 1, loaded, "This is %s.", title.c_str());
        int x = 1;
        int y = 20;
        char glyph_text[2] = {0, 0};
        for (int code = 0; code < 128; ++code) {
            glyph_text[0] = static_cast<char>(code);
            print_text(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), loaded,
                       glyph_text);
            x += text_width(glyph_text, loaded) + 1;
            if (x >= 300) {
                x = 0;
                y += text_height(row_probe_text, loaded) + 2;
            }
            if (y >= 190) {
                break;
            }
        }
        restore_text_mode();
        benchmark::ClobberMemory();
    }
}

struct glyph_case {
    const char* name;
    int size;    // width and height; 8 stands for rom_font_8x8
    bool rom;    // drawn with no font loaded
    int x, y;    // the top-left pixel
    int visible; // pixels of the cell inside the clip window
};

std::vector<glyph_case> glyph_cases() {
    std::vector<glyph_case> cases;
    struct size_case {
        const char* name;
        int size;
        bool rom;
    };
    const size_case sizes[] = {{"8x8_rom", 8, true}, {"16x16", 16, false}, {"72x72", 72, false}};
    for (const size_case& size : sizes) {
        int half = size.size / 2;
        int cell = size.size * size.size;
        int quarter = half * half;
        cases.push_back({size.name, size.size, size.rom, 100, 60, cell});
        cases.push_back({size.name, size.size, size.rom, -half, -half, quarter});
        cases.push_back(
            {size.name, size.size, size.rom, screen_width - half, screen_height - half, quarter});
    }
    return cases;
}

std::string placement_name(const glyph_case& glyph) {
    if (glyph.x < 0) {
        return "clipped_top_left";
    }
    if (glyph.x + glyph.size > screen_width) {
        return "clipped_bottom_right";
    }
    return "unclipped";
}

void draw_one_glyph(benchmark::State& state, glyph_case glyph) {
    std::vector<std::uint8_t> bytes;
    font_image square{};
    const font_image* font = nullptr;
    if (!glyph.rom) {
        bytes = build_square_font(glyph.size, glyph.size);
        square = view_font(bytes);
        font = &square;
    }
    enter_headless_screen();
    auto x = static_cast<std::int16_t>(glyph.x);
    auto y = static_cast<std::int16_t>(glyph.y);
    for (auto _ : state) {
        benchmark::DoNotOptimize(draw_glyph(drawn_code, x, y, font));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * glyph.visible);
    restore_text_mode();
}

void find_every_glyph(benchmark::State& state, const font_image* font) {
    for (auto _ : state) {
        for (int code = 0; code < 128; ++code) {
            benchmark::DoNotOptimize(find_glyph(font, code));
        }
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void measure_text(benchmark::State& state, const font_image* font, const char* text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(text_width(text, font));
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::char_traits<char>::length(text)));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    read_keys_from_null();
    choose_display(display_headless);
    enter_scratch_directory();

    std::vector<std::filesystem::path> fonts = find_real_fonts();
    for (const std::filesystem::path& font : fonts) {
        std::string name = font.filename().string();
        benchmark::RegisterBenchmark(("convert_in_memory/" + name).c_str(), convert_in_memory,
                                     font);
        benchmark::RegisterBenchmark(("convert_to_file/" + name).c_str(), convert_to_file, font);
        benchmark::RegisterBenchmark(("load_font_file/" + name).c_str(), load_font, font);
        benchmark::RegisterBenchmark(("show_font_sheet/" + name).c_str(), show_sheet, font)
            ->MinTime(0.1);
        benchmark::RegisterBenchmark(("draw_sheet/" + name).c_str(), draw_sheet, font);
    }

    for (const glyph_case& glyph : glyph_cases()) {
        std::string name = std::string("draw_glyph/") + glyph.name + "/" + placement_name(glyph);
        benchmark::RegisterBenchmark(name.c_str(), draw_one_glyph, glyph);
    }

    // Lookup and measurement: a real font where one is at hand, the 16 x 16
    // square font, and no font at all.
    std::vector<std::uint8_t> square_bytes = build_square_font(16, 16);
    font_image square = view_font(square_bytes);
    std::vector<std::uint8_t> real_bytes;
    font_image real_view{};
    const font_image* real = nullptr;
    if (!fonts.empty() && convert_to_temp_wfn(fonts.front()) &&
        load_font_file(wgt_font_file_name, &real_bytes)) {
        real_view = view_font_image(real_bytes);
        real = &real_view;
    }
    struct text_font {
        std::string name;
        const font_image* font;
    };
    std::vector<text_font> text_fonts = {{"16x16", &square}, {"rom", nullptr}};
    if (real != nullptr) {
        text_fonts.insert(text_fonts.begin(), {fonts.front().filename().string(), real});
    }
    for (const text_font& font : text_fonts) {
        if (font.font != nullptr) {
            benchmark::RegisterBenchmark(("find_glyph/all_codes/" + font.name).c_str(),
                                         find_every_glyph, font.font);
        }
        benchmark::RegisterBenchmark(("text_width/row_probe/" + font.name).c_str(), measure_text,
                                     font.font, row_probe_text);
        benchmark::RegisterBenchmark(("text_width/printable/" + font.name).c_str(), measure_text,
                                     font.font, printable_text);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    leave_scratch_directory();
    return 0;
}
