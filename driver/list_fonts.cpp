// The listing: a header line, then per font, sorted by number, its name, its
// character count and line height, its size as a file of its own, and where
// it comes from, fields separated by spaces:
//
//   font chars height bytes source
//   font.000 128 8 1750 resource.001 LZW
//   font.007 128 8 1544 patch FONT.007 hides resource.001
//
// The count and height are the font's own header words; the size is the
// font's as --extract writes it. Files the interpreter ignores and fonts
// with two patch files are named on standard error; so is each font that
// could not be listed, and the run then ends with status 1 after listing
// the rest.
#include "driver/list_fonts.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive/font_names.h"
#include "archive/game.h"
#include "common/exit_status.h"
#include "convert/sci_font.h"
#include "driver/report.h"

int list_fonts(const char* folder) {
    game_listing listing;
    std::string problem = list_game_fonts(folder, &listing);
    if (!problem.empty()) {
        return report_error(problem);
    }
    for (const std::string& note : listing.notes) {
        report_error(note);
    }
    // The lines are printed in one piece, after every message above.
    std::string lines = "font chars height bytes source\n";
    std::vector<std::string> failures = std::move(listing.failures);
    for (const listed_font& font : listing.fonts) {
        // The head holds the font's first bytes, its header words among them:
        // a resource that ends inside them is no font.
        sci_font value;
        if (read_sci_font(font.head.data(), font.head.size(), &value) == sci_read_bad_marker ||
            font.head.size() < font_head_size) {
            failures.push_back(std::string(folder) + ": " + font_file_name(font.number) + " (" +
                               font.source + ") is not an SCI font");
            continue;
        }
        char fields[64];
        std::snprintf(fields, sizeof fields, " %d %d %zu ", value.char_count, value.line_height,
                      font.file_size);
        lines += font_file_name(font.number) + fields + font.source;
        if (!font.hidden.empty()) {
            lines += " hides " + font.hidden;
        }
        lines += '\n';
    }
    for (const std::string& failure : failures) {
        report_error(failure);
    }
    std::fputs(lines.c_str(), stdout);
    return failures.empty() ? exit_ok : exit_failed;
}
