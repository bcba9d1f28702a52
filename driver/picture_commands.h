// The runs that show a font of 1 to 256 characters in place of the sheet:
// its chart (--chart) and a text set in it (--text, --text-file). Their
// messages go to standard error, as "glymmer: ..."; the picture is written
// with --png or shown on a screen, as the sheet is.
#pragma once

#include "driver/options.h"
#include "textgfx/display.h"

// The screen the user named (display_auto for none), and what to say when it
// cannot show the picture.
struct picture_screen {
    display_backend backend;
    const char* cannot_start;
};

// The run's status: 0; 1 when the font or the text could not be read, the
// picture not written or shown, or a character of the text has no glyph
// (after the picture); 2 for a code page that iconv does not know.
int show_picture(const command_line& command, picture_screen screen);
