#include "archive/font_names.h"

#include <cstdio>

#include "archive/game_folder.h"

namespace {

// The value of a run of decimal digits of the given length range, or -1.
int number_of_digits(const std::string& text, std::size_t begin, std::size_t end,
                     std::size_t max_digits) {
    if (end <= begin || end - begin > max_digits) {
        return -1;
    }
    int value = 0;
    for (std::size_t at = begin; at < end; ++at) {
        char c = text[at];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        if (value > max_resource_number) {
            return -1;
        }
    }
    return value;
}

bool all_digits(const std::string& text, std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return end > begin;
}

constexpr char font_prefix[] = "font.";
constexpr std::size_t prefix_size = sizeof font_prefix - 1;
constexpr char fon_suffix[] = ".fon";
constexpr std::size_t suffix_size = sizeof fon_suffix - 1;

bool has_font_prefix(const std::string& lower) {
    return lower.compare(0, prefix_size, font_prefix) == 0;
}

bool has_fon_suffix(const std::string& lower) {
    return lower.size() > suffix_size &&
           lower.compare(lower.size() - suffix_size, suffix_size, fon_suffix) == 0;
}

} // namespace

patch_name read_patch_name(const std::string& name) {
    // Leading zeros of N.fon are read as a number is; its digits may be
    // many, its value not.
    constexpr std::size_t any_count = std::string::npos;
    std::string lower = lower_case(name);
    patch_name patch;
    if (has_font_prefix(lower) && lower.size() == prefix_size + 3) {
        patch.number = number_of_digits(lower, prefix_size, lower.size(), 3);
        patch.scheme = patch.number >= 0 ? patch_font_dot : patch_none;
    } else if (has_fon_suffix(lower)) {
        patch.number = number_of_digits(lower, 0, lower.size() - suffix_size, any_count);
        patch.scheme = patch.number >= 0 ? patch_dot_fon : patch_none;
    }
    return patch;
}

bool looks_like_font_patch(const std::string& name) {
    if (read_patch_name(name).scheme != patch_none) {
        return false;
    }
    std::string lower = lower_case(name);
    return (has_font_prefix(lower) && all_digits(lower, prefix_size, lower.size())) ||
           has_fon_suffix(lower);
}

int font_number_of_name(const std::string& name) {
    std::string lower = lower_case(name);
    if (!has_font_prefix(lower)) {
        return -1;
    }
    return number_of_digits(lower, prefix_size, lower.size(), 5);
}

std::string font_file_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "font.%03d", number);
    return name;
}

std::string patch_file_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, number < 1000 ? "font.%03d" : "%d.fon", number);
    return name;
}
