// Where a FONT operand's bytes come from: the file it names, or, for a path
// DIR/font.N that names no file, the font of the game in DIR; and where a
// file written into a game's folder goes. This is the program's one door to
// the game archives (archive/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/game.h"
#include "output/output_file.h"

enum font_lookup_status {
    font_lookup_found,   // bytes hold the font, as an extraction tool saves it
    font_lookup_missing, // no such file, and no such font in a game; problem says so
    font_lookup_failed,  // problem says what is wrong ("PATH: ..."), for standard error
};

struct font_lookup {
    font_lookup_status status = font_lookup_missing;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    std::vector<game_file> game_files; // the game's files read, for the guard
};

// For a path that names no file: DIR/font.N (any case, N decimal) or DIR/N.fon
// looked up in the game in DIR, its patch files first, then its archive.
font_lookup look_up_game_font(const char* path);

// The font's bytes whatever their count: the file that the path names, or
// else the game's font as look_up_game_font finds it.
font_lookup read_font_operand(const char* path);

// Adds the game's files to guarded, so that no output of the run writes over
// them under any name.
void guard_game_files(const std::vector<game_file>& files, std::vector<guarded_file>& guarded);

// The file an output named path is written to ("-", standard output, stays
// as it is): in a game's folder, the file of that name in any case.
// A font's patch file under a name the interpreter does not load gets a
// warning on standard error; the game's map and volumes go into guarded.
std::string place_output_file(const char* path, std::vector<guarded_file>& guarded);
