// The font sheet: the title and the 128 glyphs of "temp.wfn" on the screen
// until a key is pressed.
#pragma once

// The row distance comes from the height of these glyphs alone, so that a
// font's few very tall glyphs do not spread the whole sheet.
inline constexpr char row_probe_text[] = "ZtramgyqIHGJSL";

// Loads the font that convert_sci_font wrote in this process (by name from
// "temp.wfn" when there is none), draws the sheet, waits for a key and
// returns to text mode. Upper-cases argument in place for the title. False
// when the screen the user named could not show it (see display_open).
bool show_font_sheet(char* argument);
