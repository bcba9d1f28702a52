// The command line. Anything that is not one of the options, spelled exactly,
// keeps its old meaning: a second character "?" asks for the usage, anything
// else is the font's path, so a font named "-h.fnt" still opens.
#include "driver/options.h"

#include <cstring>

namespace {

constexpr char png_option[] = "--png";
constexpr char png_option_joined[] = "--png=";

bool is(const char* argument, const char* option) {
    return std::strcmp(argument, option) == 0;
}

// --png and --png= both need a file name that is not empty, and a font after
// it; without them the run is as one without any argument.
command_line read_png_option(int argc, char** argv) {
    command_line missing = {command_usage_missing, nullptr, nullptr};
    const char* file = nullptr;
    int font_at = 0;
    if (is(argv[1], png_option)) {
        file = argc > 2 ? argv[2] : nullptr;
        font_at = 3;
    } else {
        file = argv[1] + std::strlen(png_option_joined);
        font_at = 2;
    }
    if (file == nullptr || file[0] == '\0' || argc <= font_at) {
        return missing;
    }
    return {command_show_font, argv[font_at], file};
}

} // namespace

command_line read_command_line(int argc, char** argv) {
    if (argc < 2) {
        return {command_usage_missing, nullptr, nullptr};
    }
    const char* first = argv[1];
    if (is(first, "-h") || is(first, "--help")) {
        return {command_help, nullptr, nullptr};
    }
    if (is(first, "--version")) {
        return {command_version, nullptr, nullptr};
    }
    if (is(first, png_option) ||
        std::strncmp(first, png_option_joined, std::strlen(png_option_joined)) == 0) {
        return read_png_option(argc, argv);
    }
    // Only the second character is tested, so "/?", "-?" and "a?" all ask for
    // the usage text while a lone "?" is a file name.
    if (first[0] != '\0' && first[1] == '?') {
        return {command_usage, nullptr, nullptr};
    }
    return {command_show_font, argv[1], nullptr};
}
