// Any number of characters is extracted: only the marker is tested, so that
// the fonts the sheet cannot show can still be saved and looked at elsewhere.
// FILE is replaced in one rename, as temp.wfn is, so an earlier FILE stays
// whole until the new one is; an existing FILE that is neither an SCI font
// nor empty is kept, as it is no earlier extraction.
#include "driver/extract_font.h"

#include <string>
#include <vector>

#include "common/exit_status.h"
#include "common/sci_marker.h"
#include "convert/wgt_font.h"
#include "driver/font_messages.h"
#include "driver/game_font.h"
#include "driver/report.h"
#include "output/output_file.h"

int extract_font(const char* file, const char* font) {
    font_lookup lookup = read_font_operand(font);
    switch (lookup.status) {
    case font_lookup_missing:
    case font_lookup_failed:
        return report_error(lookup.problem);
    case font_lookup_found:
        break;
    }
    if (lookup.bytes.empty() || lookup.bytes[0] != sci_font_marker) {
        return report_error(describe_not_sci_font(font));
    }
    // Neither the font read nor the converted font of the sheet's runs is the
    // file written, under whatever name.
    std::vector<guarded_file> guarded;
    guard_path(font, "the input font", guarded);
    guard_path(wgt_font_file_name, "the converted font temp.wfn", guarded);
    guard_game_files(lookup.game_files, guarded);
    std::string placed = place_output_file(file, guarded);
    std::string failure = write_output(lookup.bytes, placed.c_str(), sci_font_output, guarded);
    return failure.empty() ? exit_ok : report_error(failure);
}
