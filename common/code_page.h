// The code pages that map a font's one-byte codes to the characters they
// stand for. A game's font has no character set of its own: the game's text
// is bytes, and a game made for DOS means CP437 by them, a Hebrew or Russian
// translation CP862 or CP866. Text set in a font, and a font handed to a font
// editor, go through one of these pages; glibc's iconv knows them all.
#pragma once

#include <string>

// The DOS code page of the machines the games were made for.
inline constexpr char default_code_page[] = "CP437";

// A code that the page leaves without a character.
inline constexpr char32_t no_character = 0xFFFFFFFF;

struct code_page {
    // The Unicode character of each code, or no_character.
    char32_t characters[256];
    // Every character the page has, with its code, sorted by character; a
    // character that two codes stand for keeps the lower code.
    struct entry {
        char32_t character;
        unsigned char code;
    };
    entry by_character[256];
    int character_count;
};

// Reads the page of that name (any name iconv knows: "CP850", "ISO-8859-1")
// into page. False with the reason for the user in error when iconv does not
// know the name, or when the name is no page of one byte a character (UTF-8,
// UTF-16), whose codes a font's 256 glyphs cannot stand for.
bool load_code_page(const char* name, code_page* page, std::string* error);

// The code of the character under the page, or -1 when the page lacks it.
int code_for_character(const code_page& page, char32_t character);
