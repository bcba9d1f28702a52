// A game's fonts, as the interpreter finds them in the game's folder: patch
// files first, then the resource archive. Every font comes out as an
// extraction tool saves it in a file: the bytes 0x87 0x00, then the resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes that open every font file: its marker, then the resource's
// first word, character count and line height.
inline constexpr std::size_t font_head_size = 8;

struct listed_font {
    int number;
    std::size_t file_size;          // of the font as a file of its own
    std::vector<std::uint8_t> head; // its first bytes, up to font_head_size
    std::string source;             // "patch FONT.007", or "resource.001 LZW"
    std::string hidden;             // what a patch hides: "resource.001 LZW", or empty
};

// Every font of the game in the folder, sorted by number. Reads the map, the
// resources' headers and the fonts' first bytes, no more. Returns empty, or
// the problem ("PATH: ...").
std::string list_game_fonts(const std::string& folder_path, std::vector<listed_font>* fonts);

enum game_font_search {
    game_font_found,   // bytes hold the font
    game_font_absent,  // the folder has no such font, or is no game
    game_font_damaged, // problem says what is wrong
};

struct game_font {
    game_font_search search = game_font_absent;
    std::vector<std::uint8_t> bytes;
    std::string problem;
};

// The font of that number, from a patch file or the archive.
game_font read_game_font(const std::string& folder_path, int number);
