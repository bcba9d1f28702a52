// --list DIR: the fonts of the game in DIR, one line each.
#pragma once

// Prints the listing on standard output and returns the exit status: 0, or 1
// with one message on standard error when the game cannot be read.
int list_fonts(const char* folder);
