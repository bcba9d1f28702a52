// --extract DIR GAME and --bdf DIR GAME: every font of the game in the folder
// GAME written into the existing folder DIR, under the name the interpreter
// loads it by as a patch file (font.NNN, or N.fon from 1000 on), or as BDF
// beside that name (font.NNN.bdf, N.fon.bdf).
#pragma once

// True when the operand is a folder: the run then takes the whole game.
bool names_whole_game(const char* game);

// Each returns the exit status: 0, or 1 when DIR is no folder or a font
// failed (each failure named, every other font written).
int extract_whole_game(const char* dir, const char* game);
// encoding: the code page of the BDF's characters (--encoding), or null.
int export_whole_game_bdf(const char* dir, const char* game, const char* encoding);
