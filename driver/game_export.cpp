// The game is opened once and its fonts read one after another, its volumes
// held open; the output folder's names are read once. A font that fails is
// named and the others are still written.
#include "driver/game_export.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/font_names.h"
#include "archive/game.h"
#include "archive/game_output.h"
#include "common/exit_status.h"
#include "common/sci_marker.h"
#include "convert/wgt_font.h"
#include "driver/bdf_commands.h"
#include "driver/font_messages.h"
#include "driver/game_font.h"
#include "driver/report.h"
#include "output/output_file.h"

namespace {

bool is_folder(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

enum export_kind { export_sci, export_bdf };

// One font: read, then written where the interpreter would load it.
bool export_one(const game& opened, int number, export_kind kind, const code_page* page,
                const output_folder& out, volume_set* volumes,
                const std::vector<guarded_file>& guarded_base) {
    game_font font = read_font_of_game(opened, number, volumes);
    std::string font_path = opened.folder.path + "/" + font_file_name(number);
    if (font.search != game_font_found) {
        report_error(font.problem.empty() ? font_path + ": not found" : font.problem);
        return false;
    }
    std::string name = patch_file_name(number) + (kind == export_bdf ? ".bdf" : "");
    output_place place = place_output(out, name);
    std::vector<guarded_file> guarded = guarded_base;
    guard_game_files(place.guarded, guarded);
    if (kind == export_bdf) {
        return export_bdf_font(font.bytes.data(), font.bytes.size(), font_path.c_str(),
                               place.path.c_str(), page, std::move(guarded)) == exit_ok;
    }
    if (font.bytes.empty() || font.bytes[0] != sci_font_marker) {
        report_error(describe_not_sci_font(font_path.c_str()));
        return false;
    }
    std::string failure = write_output(font.bytes, place.path.c_str(), sci_font_output, guarded);
    if (!failure.empty()) {
        report_error(failure);
        return false;
    }
    return true;
}

int export_game(const char* dir, const char* game_path, export_kind kind,
                const code_page* page = nullptr) {
    if (!is_folder(dir)) {
        return report_error(std::string(dir) +
                            ": not a folder; a whole game is written into an existing folder");
    }
    game opened;
    std::string problem = open_game(game_path, &opened);
    if (!problem.empty()) {
        return report_error(problem);
    }
    std::vector<int> numbers = game_font_numbers(opened);
    if (numbers.empty()) {
        return report_error(opened.folder.path + ": no font in the folder");
    }
    output_folder out;
    if (!open_output_folder(dir, &out)) {
        return report_error(std::string(dir) + ": not a folder that can be read");
    }
    // Every file of the game that is read, under whatever name in DIR.
    std::vector<guarded_file> guarded;
    guard_game_files(game_files_read(opened, -1), guarded);
    guard_path(wgt_font_file_name, "the converted font temp.wfn", guarded);
    volume_set volumes;
    bool all_written = true;
    for (int number : numbers) {
        all_written = export_one(opened, number, kind, page, out, &volumes, guarded) && all_written;
    }
    close_volumes(&volumes);
    return all_written ? exit_ok : exit_failed;
}

} // namespace

bool names_whole_game(const char* game) {
    return is_folder(game);
}

int extract_whole_game(const char* dir, const char* game) {
    return export_game(dir, game, export_sci);
}

int export_whole_game_bdf(const char* dir, const char* game, const char* encoding) {
    code_page page;
    if (int status = load_bdf_code_page(encoding, &page); status != exit_ok) {
        return status;
    }
    return export_game(dir, game, export_bdf, encoding != nullptr ? &page : nullptr);
}
