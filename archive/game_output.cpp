#include "archive/game_output.h"

#include "archive/font_names.h"

namespace {

std::string name_warning(const std::string& path, const std::string& name) {
    if (read_patch_name(name).scheme != patch_none) {
        return {};
    }
    int number = font_number_of_name(name);
    std::string start =
        "warning: " + path + ": the interpreter does not load a font under this name; ";
    if (number >= 0) {
        return start + "it loads font " + std::to_string(number) + " from " +
               patch_file_name(number);
    }
    return looks_like_font_patch(name) ? start + "it loads fonts from font.NNN and N.fon"
                                       : std::string();
}

// The folder part of a path and its last name; "." for a bare name.
void split_path(const std::string& path, std::string* folder, std::string* name) {
    std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool open_output_folder(const std::string& path, output_folder* folder) {
    folder->by_lower.clear();
    folder->names.clear();
    folder->is_game = false;
    if (!open_game_folder(path, &folder->folder)) {
        return false;
    }
    folder->is_game = !folder->folder.map_name.empty();
    for (const std::string& name : folder->folder.names) {
        folder->is_game = folder->is_game || read_patch_name(name).scheme != patch_none;
        folder->names.insert(name);
        auto [at, added] = folder->by_lower.emplace(lower_case(name), name);
        if (!added && name < at->second) {
            at->second = name;
        }
    }
    return true;
}

output_place place_output(const output_folder& folder, const std::string& name) {
    output_place place;
    const std::string& base = folder.folder.path;
    std::string prefix = base == "/" ? "/" : base + "/";
    place.path = prefix + name;
    if (!folder.is_game || name.empty()) {
        return place;
    }
    if (folder.names.count(name) == 0) {
        auto held = folder.by_lower.find(lower_case(name));
        if (held != folder.by_lower.end()) {
            place.path = prefix + held->second;
        }
    }
    place.warning = name_warning(place.path, name);
    if (!folder.folder.map_name.empty()) {
        place.guarded.push_back({prefix + folder.folder.map_name, "the game's resource map"});
    }
    for (const std::string& volume : folder.folder.volume_names) {
        if (!volume.empty()) {
            place.guarded.push_back({prefix + volume, "a volume of the game"});
        }
    }
    return place;
}

output_place place_output_path(const std::string& path) {
    std::string folder_path;
    std::string name;
    split_path(path, &folder_path, &name);
    output_folder folder;
    if (!open_output_folder(folder_path, &folder) || !folder.is_game) {
        return {path, {}, {}};
    }
    output_place place = place_output(folder, name);
    // The path as typed, where the place is the file it names.
    if (place.path == (folder_path == "/" ? "/" : folder_path + "/") + name) {
        place.path = path;
    }
    place.warning = name_warning(place.path, name);
    return place;
}
