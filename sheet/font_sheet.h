// The font sheet: the title and the 128 glyphs of the converted font, drawn
// into the frame, then shown until a key is pressed or written out by the
// caller.
#pragma once

#include "textgfx/font_file.h"

// The row distance comes from the height of these glyphs alone, so that a
// font's few very tall glyphs do not spread the whole sheet.
inline constexpr char row_probe_text[] = "ZtramgyqIHGJSL";

// Where the sheet is drawn: on the screen, which is opened before the first
// pixel (a terminal is asked what it can show while nothing waits on it), or
// in the frame alone, for a caller that writes the frame to a file.
enum sheet_target { sheet_on_screen, sheet_in_memory };

// Enters the graphics mode and draws the title and the glyphs of the WGT
// font into the frame. Without a font (null) the glyphs are the 8x8 shapes.
// Upper-cases argument in place for the title. False when the screen the
// user named could not start (see display_open); nothing is drawn then.
bool draw_font_sheet(const font_image* font, char* argument, sheet_target target);

// Shows the sheet drawn on the screen until a key, then returns to text mode.
// False when the screen the user named could not show it after all.
bool show_drawn_sheet();

// Loads the WGT font from font_file (read from its start; the descriptor
// stays the caller's; -1 or a file that does not load gives the 8x8 shapes),
// draws the sheet on the screen and shows it.
bool show_font_sheet(int font_file, char* argument);
