// The interpreter's order: a patch file in the game's folder hides the
// archive's font of the same number. Patch files are font.NNN (three digits)
// and N.fon, in games of every version. Where one font has several patch
// files (FONT.000 and 0.fon, or FONT.000 and font.000 on a file system that
// tells cases apart), N.fon is taken before font.NNN: it is the later of
// the two schemes, which interpreters that read both register last, so that
// it replaces the older name. Between two names of one scheme, the first in
// byte order. Either way the listing names them all.
#include "archive/game.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "archive/compression.h"
#include "archive/font_names.h"
#include "common/sci_marker.h"

namespace {

// The largest patch file read whole: a font's resource is at most 65,535
// bytes, and SCI1.1 patches add a few bytes of their own.
constexpr std::size_t max_patch_size = 1 << 20;

constexpr std::uint8_t font_marker[] = {sci_font_marker, 0x00};

std::string path_in(const game& opened, const std::string& name) {
    return opened.folder.path + "/" + name;
}

// Which of two patch files of one font the interpreter takes.
bool is_preferred(const game_patch& a, const game_patch& b) {
    patch_scheme scheme = read_patch_name(a.name).scheme;
    patch_scheme other = read_patch_name(b.name).scheme;
    if (scheme != other) {
        return scheme == patch_dot_fon;
    }
    return a.name < b.name;
}

std::string ignored_note(const game& opened, const std::string& name) {
    std::string note = "warning: " + path_in(opened, name) + ": a file the interpreter ignores; ";
    int number = font_number_of_name(name);
    if (number < 0) {
        return note + "it loads fonts from font.NNN and N.fon";
    }
    std::string font = "font " + std::to_string(number);
    if (number >= 1000) {
        return note + font + " is loaded from " + patch_file_name(number);
    }
    return note + font + " is loaded from " + patch_file_name(number) + " or " +
           std::to_string(number) + ".fon";
}

// One note per font with several patch files, naming them all in byte
// order; the first of the run is the one taken.
void note_doubled_patches(const std::vector<game_patch>& run, game* opened) {
    std::vector<std::string> names;
    for (const game_patch& patch : run) {
        names.push_back(patch.name);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        joined += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    opened->notes.push_back("warning: " + opened->folder.path + ": font " +
                            std::to_string(run.front().number) + " has " +
                            std::to_string(names.size()) + " patch files, " + joined +
                            "; the interpreter takes " + run.front().name + "; keep one");
}

// The folder's names, each looked at once; then the patch files in the
// interpreter's order, the one it takes first for each font.
void find_patches(game* opened) {
    std::vector<game_patch> candidates;
    std::vector<std::string> ignored;
    for (const std::string& name : opened->folder.names) {
        patch_name patch = read_patch_name(name);
        if (patch.scheme != patch_none) {
            candidates.push_back({patch.number, name});
        } else if (looks_like_font_patch(name)) {
            ignored.push_back(name);
        }
    }
    std::sort(ignored.begin(), ignored.end());
    for (const std::string& name : ignored) {
        opened->notes.push_back(ignored_note(*opened, name));
    }
    std::sort(candidates.begin(), candidates.end(), [](const game_patch& a, const game_patch& b) {
        return a.number != b.number ? a.number < b.number : is_preferred(a, b);
    });
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t end = first + 1;
        while (end < candidates.size() && candidates[end].number == candidates[first].number) {
            ++end;
        }
        if (end - first > 1) {
            note_doubled_patches({candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                  candidates.begin() + static_cast<std::ptrdiff_t>(end)},
                                 opened);
        }
        opened->patches.push_back(std::move(candidates[first]));
        first = end;
    }
}

void find_map_fonts(game* opened) {
    for (const map_entry& entry : opened->map.entries) {
        if (entry.type == font_type) {
            opened->map_fonts.push_back(entry);
        }
    }
    std::sort(opened->map_fonts.begin(), opened->map_fonts.end(),
              [](const map_entry& a, const map_entry& b) { return a.number < b.number; });
}

const game_patch* patch_for(const game& opened, int number) {
    auto at =
        std::lower_bound(opened.patches.begin(), opened.patches.end(), number,
                         [](const game_patch& patch, int wanted) { return patch.number < wanted; });
    return at != opened.patches.end() && at->number == number ? &*at : nullptr;
}

const map_entry* map_font_for(const game& opened, int number) {
    auto at =
        std::lower_bound(opened.map_fonts.begin(), opened.map_fonts.end(), number,
                         [](const map_entry& entry, int wanted) { return entry.number < wanted; });
    return at != opened.map_fonts.end() && at->number == number ? &*at : nullptr;
}

// The volume the map places the entry in, as spelled in the folder where it
// is there.
std::string volume_of(const game& opened, const map_entry& entry) {
    int volume = opened.map.layout == map_sci11 ? 0 : entry.volume;
    const std::string& name = find_volume_file(opened.folder, volume);
    if (!name.empty()) {
        return name;
    }
    char wanted[24];
    std::snprintf(wanted, sizeof wanted, "resource.%03d", volume);
    return wanted;
}

std::string list_patch(const game& opened, const game_patch& patch, listed_font* font) {
    std::string path = path_in(opened, patch.name);
    open_file file;
    std::string problem = open_for_reading(path, &file);
    if (!problem.empty()) {
        return problem;
    }
    font->number = patch.number;
    font->file_size = static_cast<std::size_t>(file.size);
    font->head.resize(file.size < font_head_size ? static_cast<std::size_t>(file.size)
                                                 : font_head_size);
    bool whole = read_at(file, 0, font->head.size(), font->head.data());
    close_file(&file);
    font->source = "patch " + patch.name;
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

} // namespace

std::string open_game(const std::string& path, game* opened) {
    if (!open_game_folder(path, &opened->folder)) {
        return path + ": not a folder that can be read: " + std::strerror(errno);
    }
    find_patches(opened);
    std::string problem;
    if (!opened->folder.map_name.empty()) {
        opened->has_map = true;
        std::string map_path = path_in(*opened, opened->folder.map_name);
        std::vector<std::uint8_t> bytes;
        problem = read_game_file(map_path, max_map_size, &bytes);
        if (problem.empty()) {
            problem = read_resource_map(bytes.data(), bytes.size(), &opened->map, font_type);
            if (!problem.empty()) {
                problem = map_path + ": " + problem;
            }
        }
    }
    find_map_fonts(opened);
    return problem;
}

std::vector<int> game_font_numbers(const game& opened) {
    std::vector<int> numbers;
    for (const game_patch& patch : opened.patches) {
        numbers.push_back(patch.number);
    }
    std::vector<int> archived;
    for (const map_entry& entry : opened.map_fonts) {
        archived.push_back(entry.number);
    }
    // Both are sorted: one merge, each number once.
    std::vector<int> merged;
    std::set_union(numbers.begin(), numbers.end(), archived.begin(), archived.end(),
                   std::back_inserter(merged));
    return merged;
}

std::vector<game_file> game_files_read(const game& opened, int number) {
    std::vector<game_file> files;
    if (opened.has_map) {
        files.push_back({path_in(opened, opened.folder.map_name), "the game's resource map"});
    }
    for (const std::string& volume : opened.folder.volume_names) {
        if (!volume.empty()) {
            files.push_back({path_in(opened, volume), "a volume of the game"});
        }
    }
    for (const game_patch& patch : opened.patches) {
        if (number < 0 || patch.number == number) {
            files.push_back({path_in(opened, patch.name), "the patch file read"});
        }
    }
    return files;
}

std::string list_game_fonts(const std::string& folder_path, game_listing* listing) {
    *listing = game_listing();
    game opened;
    std::string problem = open_game(folder_path, &opened);
    if (!problem.empty()) {
        return problem;
    }
    if (!opened.has_map && opened.patches.empty()) {
        return opened.folder.path + ": no resource.map and no font files";
    }
    listing->notes = std::move(opened.notes);
    volume_set volumes;
    for (int number : game_font_numbers(opened)) {
        listed_font font;
        const game_patch* patch = patch_for(opened, number);
        const map_entry* entry = map_font_for(opened, number);
        if (patch != nullptr) {
            problem = list_patch(opened, *patch, &font);
            if (entry != nullptr) {
                font.hidden = volume_of(opened, *entry);
            }
        } else {
            problem = list_archived(opened, *entry, &volumes, &font);
        }
        if (problem.empty()) {
            listing->fonts.push_back(std::move(font));
        } else {
            listing->failures.push_back(std::move(problem));
        }
    }
    close_volumes(&volumes);
    return {};
}

game_font read_font_of_game(const game& opened, int number, volume_set* volumes) {
    game_font font;
    if (number < 0 || number > max_resource_number) {
        return font;
    }
    const game_patch* patch = patch_for(opened, number);
    const map_entry* entry = map_font_for(opened, number);
    if (patch == nullptr && entry == nullptr) {
        return font;
    }
    font.files = game_files_read(opened, number);
    if (patch != nullptr) {
        font.problem = read_game_file(path_in(opened, patch->name), max_patch_size, &font.bytes);
        font.search = font.problem.empty() ? game_font_found : game_font_damaged;
        return font;
    }
    located_resource resource;
    std::vector<std::uint8_t> unpacked;
    font.problem = locate_resource(opened.folder, opened.map.layout, *entry, volumes, &resource);
    if (font.problem.empty()) {
        font.problem = unpack_resource(resource, &unpacked);
    }
    if (!font.problem.empty()) {
        font.search = game_font_damaged;
        return font;
    }
    font.bytes.assign(font_marker, font_marker + sizeof font_marker);
    font.bytes.insert(font.bytes.end(), unpacked.begin(), unpacked.end());
    font.search = game_font_found;
    return font;
}

game_font read_game_font(const std::string& folder_path, int number) {
    game opened;
    std::string problem = open_game(folder_path, &opened);
    if (!problem.empty()) {
        // A folder that cannot be read holds no game; a damaged map is a
        // damaged game.
        game_font font;
        font.problem = std::move(problem);
        font.search = opened.has_map ? game_font_damaged : game_font_absent;
        font.files = game_files_read(opened, -1);
        return font;
    }
    volume_set volumes;
    game_font font = read_font_of_game(opened, number, &volumes);
    close_volumes(&volumes);
    return font;
}
