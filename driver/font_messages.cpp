#include "driver/font_messages.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "archive/game.h"

std::string describe_unopened_font(const char* path, int error) {
    return std::string(path) + ": " + std::strerror(error);
}

std::string describe_folder_font(const char* path) {
    std::string line = std::string(path) + ": it is a folder, not a font";
    // A folder that holds a game is most often given for one of its fonts.
    game_listing listing;
    if (list_game_fonts(path, &listing).empty() && !listing.fonts.empty()) {
        line += "; 'glymmer --list " + std::string(path) + "' lists the fonts of the game in it";
    }
    return line;
}

std::string describe_not_sci_font(const char* path) {
    return std::string(path) + ": not a valid SCI font: it does not begin with the marker 0x87";
}

std::string describe_refused_count(const char* path, int count) {
    if (count < 0) {
        return std::string(path) + ": too short to hold its character count";
    }
    return std::string(path) + ": a font of " + std::to_string(count) +
           " characters; an SCI font has 1 to 256";
}

bool is_open_folder(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}
