#include "archive/font_names.h"

#include <cstdio>

#include "archive/game_folder.h"

namespace {

constexpr std::size_t max_digits = 5;

// The value of a run of 1 to 5 decimal digits, or -1.
int number_of_digits(const std::string& digits) {
    if (digits.empty() || digits.size() > max_digits) {
        return -1;
    }
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= max_resource_number ? value : -1;
}

} // namespace

int font_number_of_name(const std::string& name) {
    const std::string prefix = "font.";
    std::string lower = lower_case(name);
    if (lower.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    return number_of_digits(lower.substr(prefix.size()));
}

int fon_number_of_name(const std::string& name) {
    const std::string suffix = ".fon";
    std::string lower = lower_case(name);
    if (lower.size() <= suffix.size() ||
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return -1;
    }
    return number_of_digits(lower.substr(0, lower.size() - suffix.size()));
}

std::string font_file_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "font.%03d", number);
    return name;
}
