// Where a file written into a game's folder goes. The interpreter finds its
// files in any case, so a name that the folder holds in another case is that
// file: writing font.000 beside FONT.000 would leave two patch files of one
// font. A folder is a game's when it holds a resource map or a font's patch
// file.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/game.h"

struct output_folder {
    game_folder folder;
    bool is_game = false;
    // Each name in small letters, as spelled in the folder (the first in
    // byte order where several spellings are there).
    std::unordered_map<std::string, std::string> by_lower;
    std::unordered_set<std::string> names; // as spelled
};

// Reads the folder's names once, for every file the run writes there. False
// when it cannot be read; outputs then go where they are named.
bool open_output_folder(const std::string& path, output_folder* folder);

struct output_place {
    std::string path;    // the file to write
    std::string warning; // for a font's patch file under a name the interpreter does not load
    // The game's map and volumes, which no output replaces.
    std::vector<game_file> guarded;
};

// The place of the file name (no slash) in the folder.
output_place place_output(const output_folder& folder, const std::string& name);

// The same for a path, its folder read for it alone.
output_place place_output_path(const std::string& path);
