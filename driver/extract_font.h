// --extract FILE FONT: FONT, a file or a game's font, written to FILE as an
// extraction tool saves it.
#pragma once

// Returns the exit status: 0, or 1 with one message.
int extract_font(const char* file, const char* font);
