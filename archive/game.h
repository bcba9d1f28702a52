// A game's fonts, as the interpreter finds them in the game's folder: patch
// files first, then the resource archive. Every font comes out as an
// extraction tool saves it in a file: the bytes 0x87 0x00, then the resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/game_folder.h"
#include "archive/resource_map.h"
#include "archive/volume.h"

// The bytes that open every font file: its marker, then the resource's
// first word, character count and line height.
inline constexpr std::size_t font_head_size = 8;

// A file of the game that a run reads, for the guard that keeps every output
// of the run off it. what says which, for the message.
struct game_file {
    std::string path;
    const char* what;
};

struct game_patch {
    int number;
    std::string name; // as spelled in the folder
};

// A game's folder, read once: its names, its map, and the patch file that
// the interpreter takes for each font that has one.
struct game {
    game_folder folder;
    bool has_map = false;
    resource_map map;
    std::vector<game_patch> patches;  // sorted by number
    std::vector<map_entry> map_fonts; // the map's font entries, sorted by number
    std::vector<std::string> notes;   // names the interpreter ignores, fonts patched twice
};

// Reads the folder's names and the map. Returns empty, or the problem
// ("PATH: ..."): a folder that cannot be read, a damaged map. has_map tells
// the two apart.
std::string open_game(const std::string& path, game* opened);

// Every font of the game, patch files and map alike, sorted by number.
std::vector<int> game_font_numbers(const game& opened);

// The game's own files that a run reading the font takes in: the map, every
// volume, and the font's patch file where the interpreter takes one (for a
// number of -1, every patch file).
std::vector<game_file> game_files_read(const game& opened, int number);

struct listed_font {
    int number;
    std::size_t file_size;          // of the font as a file of its own
    std::vector<std::uint8_t> head; // its first bytes, up to font_head_size
    std::string source;             // "patch FONT.007", or "resource.001 LZW"
    std::string hidden; // the volume a patch hides the font in: "resource.001", or empty
};

struct game_listing {
    std::vector<listed_font> fonts;    // sorted by number
    std::vector<std::string> failures; // fonts that could not be listed: "PATH: ..."
    std::vector<std::string> notes;    // as game::notes
};

// Every font of the game in the folder. Reads the map, the resources'
// headers and the fonts' first bytes, no more; a font that a patch file
// hides is not read from the archive, so a missing or damaged volume costs
// only its own fonts. Returns empty, or the problem of the whole game
// ("PATH: ...").
std::string list_game_fonts(const std::string& folder_path, game_listing* listing);

enum game_font_search {
    game_font_found,   // bytes hold the font
    game_font_absent,  // the folder has no such font, or is no game
    game_font_damaged, // problem says what is wrong
};

struct game_font {
    game_font_search search = game_font_absent;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    std::vector<game_file> files; // what was read, for the guard
};

// The font of that number from an opened game, its volumes held open in
// volumes for the fonts that follow.
game_font read_font_of_game(const game& opened, int number, volume_set* volumes);

// The same for one font, the game opened for it alone.
game_font read_game_font(const std::string& folder_path, int number);
