#include "driver/game_font.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "archive/font_names.h"
#include "archive/game_folder.h"
#include "archive/game_output.h"
#include "driver/font_messages.h"
#include "driver/report.h"

namespace {

// The largest font file copied whole: a font resource is at most 65,535 bytes;
// anything far beyond is no font, and reading it would only cost memory.
constexpr std::size_t max_font_file_size = 1 << 20;

} // namespace

font_lookup look_up_game_font(const char* path) {
    font_lookup lookup;
    std::string text = path;
    std::size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : text.substr(0, slash);
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    int number = font_number_of_name(name);
    patch_name patch = read_patch_name(name);
    if (number < 0 && patch.scheme == patch_dot_fon) {
        number = patch.number;
    }
    if (number < 0) {
        return lookup;
    }
    game_font font = read_game_font(folder, number);
    lookup.game_files = std::move(font.files);
    switch (font.search) {
    case game_font_found:
        lookup.status = font_lookup_found;
        lookup.bytes = std::move(font.bytes);
        break;
    case game_font_absent:
        break;
    case game_font_damaged:
        lookup.status = font_lookup_failed;
        lookup.problem = std::move(font.problem);
        break;
    }
    return lookup;
}

font_lookup read_font_operand(const char* path) {
    struct stat status {};
    bool named = stat(path, &status) == 0;
    if (!named && errno == ENOENT) {
        font_lookup lookup = look_up_game_font(path);
        if (lookup.status == font_lookup_missing) {
            lookup.problem = describe_unopened_font(path, ENOENT);
        }
        return lookup;
    }
    font_lookup lookup;
    if (named && S_ISDIR(status.st_mode)) {
        lookup.status = font_lookup_failed;
        lookup.problem = describe_folder_font(path);
        return lookup;
    }
    lookup.problem = read_named_file(path, max_font_file_size, &lookup.bytes);
    if (lookup.problem.empty()) {
        lookup.status = font_lookup_found;
        return lookup;
    }
    lookup.status = font_lookup_failed;
    return lookup;
}

void guard_game_files(const std::vector<game_file>& files, std::vector<guarded_file>& guarded) {
    for (const game_file& file : files) {
        guard_path(file.path.c_str(), file.what, guarded);
    }
}

std::string place_output_file(const char* path, std::vector<guarded_file>& guarded) {
    if (std::strcmp(path, standard_output_name) == 0) {
        return path;
    }
    output_place place = place_output_path(path);
    if (!place.warning.empty()) {
        report_error(place.warning);
    }
    guard_game_files(place.guarded, guarded);
    return place.path;
}
