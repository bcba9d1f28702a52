// Where a FONT operand's bytes come from: the file it names, or, for a path
// DIR/font.N that names no file, the font of the game in DIR. This is the
// program's one door to the game archives (archive/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum font_lookup_status {
    font_lookup_found,   // bytes hold the font, as an extraction tool saves it
    font_lookup_missing, // no such file, and no such font in a game; problem says so
    font_lookup_failed,  // problem says what is wrong ("PATH: ..."), for standard error
};

struct font_lookup {
    font_lookup_status status = font_lookup_missing;
    std::vector<std::uint8_t> bytes;
    std::string problem;
};

// For a path that names no file: DIR/font.N (any case, N decimal) looked up
// in the game in DIR, its patch files first, then its archive.
font_lookup look_up_game_font(const char* path);

// The font's bytes whatever their count: the file that the path names, or
// else the game's font as look_up_game_font finds it.
font_lookup read_font_operand(const char* path);
