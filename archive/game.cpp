// The interpreter's order: a patch file in the game's folder hides the
// archive's font of the same number. Patch names are font.NNN in every game
// and also N.fon in SCI1.1 games (and in a folder without a map, where the
// layout is not known); where several spellings of one number are present,
// the first font.NNN in byte order of the names wins, then N.fon.
#include "archive/game.h"

#include <cerrno>
#include <cstring>

#include <map>

#include "archive/compression.h"
#include "archive/font_names.h"
#include "archive/game_folder.h"
#include "archive/resource_map.h"
#include "archive/volume.h"

namespace {

// The largest patch file read whole: a font's resource is at most 65,535
// bytes, and SCI1.1 patches add a few bytes of their own.
constexpr std::size_t max_patch_size = 1 << 20;

constexpr std::uint8_t font_marker[] = {0x87, 0x00};

struct game {
    game_folder folder;
    bool has_map = false;
    resource_map map;
};

std::string open_game(const std::string& path, game* opened) {
    if (!open_game_folder(path, &opened->folder)) {
        return path + ": not a folder that can be read: " + std::strerror(errno);
    }
    std::string map_name = find_game_file(opened->folder, "resource.map");
    if (map_name.empty()) {
        return {};
    }
    std::string map_path = opened->folder.path + "/" + map_name;
    std::vector<std::uint8_t> bytes;
    std::string problem = read_whole_file(map_path, max_map_size, &bytes);
    if (problem.empty()) {
        problem = read_resource_map(bytes.data(), bytes.size(), &opened->map);
        if (!problem.empty()) {
            problem = map_path + ": " + problem;
        }
    }
    opened->has_map = true;
    return problem;
}

// Patch file names by font number, the winning spelling of each.
std::map<int, std::string> find_patches(const game& opened) {
    bool fon_names = !opened.has_map || opened.map.layout == map_sci11;
    std::map<int, std::string> patches;
    for (const std::string& name : opened.folder.names) {
        int number = font_number_of_name(name);
        if (number >= 0) {
            patches.emplace(number, name);
        }
    }
    for (const std::string& name : opened.folder.names) {
        int number = fon_names ? fon_number_of_name(name) : -1;
        if (number >= 0) {
            patches.emplace(number, name);
        }
    }
    return patches;
}

std::string list_patch(const game& opened, int number, const std::string& name, listed_font* font) {
    std::string path = opened.folder.path + "/" + name;
    open_file file;
    std::string problem = open_for_reading(path, &file);
    if (!problem.empty()) {
        return problem;
    }
    font->number = number;
    font->file_size = static_cast<std::size_t>(file.size);
    font->head.resize(file.size < font_head_size ? static_cast<std::size_t>(file.size)
                                                 : font_head_size);
    bool whole = read_at(file, 0, font->head.size(), font->head.data());
    close_file(&file);
    font->source = "patch " + name;
    return whole ? std::string() : path + ": read error";
}

std::string list_archived(const game& opened, const map_entry& entry, volume_set* volumes,
                          listed_font* font) {
    located_resource resource;
    std::string problem =
        locate_resource(opened.folder, opened.map.layout, entry, volumes, &resource);
    std::vector<std::uint8_t> head;
    if (problem.empty()) {
        problem = unpack_resource_head(resource, font_head_size - sizeof font_marker, &head);
    }
    if (!problem.empty()) {
        return problem;
    }
    font->number = entry.number;
    font->file_size = sizeof font_marker + resource.header.unpacked_size;
    font->head.assign(font_marker, font_marker + sizeof font_marker);
    font->head.insert(font->head.end(), head.begin(), head.end());
    font->source =
        resource.volume_name + " " + compression_name(opened.map.layout, resource.header.method);
    return {};
}

const map_entry* find_font_entry(const game& opened, int number) {
    for (const map_entry& entry : opened.map.entries) {
        if (entry.type == font_type && entry.number == number) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

std::string list_game_fonts(const std::string& folder_path, std::vector<listed_font>* fonts) {
    fonts->clear();
    game opened;
    std::string problem = open_game(folder_path, &opened);
    if (!problem.empty()) {
        return problem;
    }
    std::map<int, std::string> patches = find_patches(opened);
    if (!opened.has_map && patches.empty()) {
        return opened.folder.path + ": no resource.map and no font files";
    }
    std::map<int, listed_font> listed;
    volume_set volumes;
    for (const map_entry& entry : opened.map.entries) {
        if (entry.type != font_type) {
            continue;
        }
        listed_font font;
        problem = list_archived(opened, entry, &volumes, &font);
        if (!problem.empty()) {
            break;
        }
        listed[entry.number] = font;
    }
    close_volumes(&volumes);
    if (!problem.empty()) {
        return problem;
    }
    for (const auto& [number, name] : patches) {
        listed_font font;
        problem = list_patch(opened, number, name, &font);
        if (!problem.empty()) {
            return problem;
        }
        auto hidden = listed.find(number);
        if (hidden != listed.end()) {
            font.hidden = hidden->second.source;
        }
        listed[number] = font;
    }
    for (auto& [number, font] : listed) {
        fonts->push_back(std::move(font));
    }
    return {};
}

game_font read_game_font(const std::string& folder_path, int number) {
    game_font font;
    game opened;
    font.problem = open_game(folder_path, &opened);
    if (!font.problem.empty()) {
        // A folder that cannot be read holds no game; a damaged map is a
        // damaged game.
        font.search = opened.has_map ? game_font_damaged : game_font_absent;
        return font;
    }
    std::map<int, std::string> patches = find_patches(opened);
    auto patch = patches.find(number);
    if (patch != patches.end()) {
        font.problem =
            read_whole_file(opened.folder.path + "/" + patch->second, max_patch_size, &font.bytes);
        font.search = font.problem.empty() ? game_font_found : game_font_damaged;
        return font;
    }
    const map_entry* entry = opened.has_map ? find_font_entry(opened, number) : nullptr;
    if (entry == nullptr) {
        return font;
    }
    located_resource resource;
    volume_set volumes;
    std::vector<std::uint8_t> unpacked;
    font.problem = locate_resource(opened.folder, opened.map.layout, *entry, &volumes, &resource);
    if (font.problem.empty()) {
        font.problem = unpack_resource(resource, &unpacked);
    }
    close_volumes(&volumes);
    if (!font.problem.empty()) {
        font.search = game_font_damaged;
        return font;
    }
    font.bytes.assign(font_marker, font_marker + sizeof font_marker);
    font.bytes.insert(font.bytes.end(), unpacked.begin(), unpacked.end());
    font.search = game_font_found;
    return font;
}
