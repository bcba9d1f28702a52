// The BDF actions. Their messages go to standard error, as "glymmer: ...";
// standard output keeps the banner alone, or the font written to "-". A run
// that fails writes nothing: the output file is replaced in one step only
// once the whole font is made.
#include "driver/bdf_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bdf/bdf_read.h"
#include "bdf/bdf_to_sci.h"
#include "bdf/bdf_write.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "convert/sci_font.h"
#include "convert/sci_font_write.h"
#include "convert/wgt_font.h"
#include "driver/font_messages.h"
#include "driver/game_font.h"
#include "driver/report.h"
#include "output/output_file.h"

namespace {

// How a BDF input is named in messages: standard input as such.
const char* shown_name(const char* path) {
    return std::strcmp(path, "-") == 0 ? "standard input" : path;
}

// Reads the BDF whole, "-" from standard input. A regular file longer than
// limit is refused from its size, before anything is read or allocated; a
// stream is read up to limit bytes and one more, so that a longer one is
// known to be longer. Empty on success, else the failure.
std::string read_bdf_input(const char* path, std::size_t limit, std::vector<std::uint8_t>* bytes) {
    bool from_standard_input = std::strcmp(path, "-") == 0;
    int descriptor = from_standard_input ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::string(path) + ": " + std::strerror(errno);
    }
    struct stat status {};
    std::string failure;
    if (fstat(descriptor, &status) != 0) {
        status.st_mode = 0;
    }
    if (S_ISDIR(status.st_mode)) {
        failure = std::string(path) + ": it is a folder, not a BDF font";
    } else if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > limit) {
        failure = std::string(shown_name(path)) + ": " + std::to_string(status.st_size) +
                  " bytes, more than the " + std::to_string(limit) + " a BDF font may take";
    } else if (int error = read_whole_file(descriptor, limit, bytes); error != 0) {
        failure = std::string(shown_name(path)) + ": " + std::strerror(error);
    }
    if (!from_standard_input) {
        close(descriptor);
    }
    return failure;
}

// True when the first word of the text, past blank space, is STARTFONT, as
// a BDF font's first line is: anything else is no BDF font at all, and
// deserves that message rather than one about its first line.
bool begins_as_bdf(const std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view keyword = "STARTFONT";
    std::size_t at = 0;
    while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at]) != nullptr && bytes[at] != 0) {
        ++at;
    }
    return bytes.size() - at >= keyword.size() &&
           std::memcmp(bytes.data() + at, keyword.data(), keyword.size()) == 0;
}

// Every file these actions write goes through here, never over the file it
// was made from nor the sheet's converted font, under whatever name.
int write_action_file(const std::vector<std::uint8_t>& bytes, const char* file_name,
                      const output_kind& kind, const char* input_path,
                      std::vector<guarded_file> guarded) {
    if (std::strcmp(input_path, "-") == 0) {
        guard_file(STDIN_FILENO, "the input font", guarded);
    } else {
        guard_path(input_path, "the input font", guarded);
    }
    guard_path(wgt_font_file_name, "the converted font temp.wfn", guarded);
    std::string failure = write_output(bytes, file_name, kind, guarded);
    if (!failure.empty()) {
        report_error(failure);
        return exit_failed;
    }
    return exit_ok;
}

void report_notes(const char* bdf_path, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) {
        report_error(std::string(bdf_path) + ": " + note);
    }
}

} // namespace

// An unknown name is a wrong command line: the status says so, as for any
// wrong value.
int load_bdf_code_page(const char* encoding, code_page* page) {
    std::string error;
    if (encoding != nullptr && !load_code_page(encoding, page, &error)) {
        report_error("--encoding: " + error);
        return exit_no_argument;
    }
    return exit_ok;
}

int export_bdf_font(const std::uint8_t* bytes, std::size_t length, const char* font_name,
                    const char* bdf_file, const code_page* page,
                    std::vector<guarded_file> guarded) {
    sci_font font;
    switch (read_sci_font(bytes, length, &font)) {
    case sci_read_ok:
        break;
    case sci_read_bad_marker:
        return report_error(describe_not_sci_font(font_name));
    case sci_read_bad_count:
        // The count word lies at 4, as the reader found it.
        return report_error(describe_refused_count(font_name, font.char_count));
    }
    if (font.past_end > 0) {
        report_error(std::string("warning: ") + font_name + ": " + std::to_string(font.past_end) +
                     " of the " + std::to_string(font.char_count) + " glyphs " +
                     (font.past_end == 1 ? "reaches" : "reach") + " past the end of the file");
    }
    std::string text = write_bdf_font(font, font_name, page);
    int status = write_action_file(std::vector<std::uint8_t>(text.begin(), text.end()), bdf_file,
                                   bdf_output, font_name, std::move(guarded));
    // Said once the BDF is there: what it lacks of the font.
    std::vector<int> padded = codes_with_padding_bits(font);
    if (status == exit_ok && !padded.empty()) {
        report_error(std::string("warning: ") + font_name + ": glyphs " + describe_codes(padded) +
                     " have bits set past their width, which a BDF font cannot hold: the BDF "
                     "leaves them out");
    }
    return status;
}

int run_export_bdf(const char* font_path, const char* bdf_file, const char* encoding) {
    code_page page;
    if (int status = load_bdf_code_page(encoding, &page); status != exit_ok) {
        return status;
    }
    // A file, or a game's font where the path names no file.
    font_lookup lookup = read_font_operand(font_path);
    switch (lookup.status) {
    case font_lookup_missing:
    case font_lookup_failed:
        report_error(lookup.problem);
        return exit_failed;
    case font_lookup_found:
        break;
    }
    // No glyph reaches further into a file than sci_max_file_bytes.
    if (lookup.bytes.size() > sci_max_file_bytes) {
        lookup.bytes.resize(sci_max_file_bytes);
    }
    std::vector<guarded_file> guarded;
    guard_game_files(lookup.game_files, guarded);
    std::string placed = place_output_file(bdf_file, guarded);
    return export_bdf_font(lookup.bytes.data(), lookup.bytes.size(), font_path, placed.c_str(),
                           encoding != nullptr ? &page : nullptr, std::move(guarded));
}

int run_import_bdf(const char* bdf_path, const char* sci_file, const char* encoding) {
    code_page page;
    if (int status = load_bdf_code_page(encoding, &page); status != exit_ok) {
        return status;
    }
    std::vector<std::uint8_t> bytes;
    std::string failure = read_bdf_input(bdf_path, bdf_max_file_bytes, &bytes);
    if (!failure.empty()) {
        return report_error(failure);
    }
    const char* shown = shown_name(bdf_path);
    if (!begins_as_bdf(bytes)) {
        return report_error(std::string(shown) +
                            ": not a BDF font: it does not begin with STARTFONT");
    }
    bdf_font bdf;
    bdf_read_error error{0, {}};
    if (!read_bdf_font(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &bdf, &error,
                       encoding != nullptr ? &page : nullptr)) {
        return report_error(std::string(shown) + ":" + std::to_string(error.line) + ": " +
                            error.message);
    }
    sci_font sci;
    bdf_to_sci_result converted = convert_bdf_to_sci(bdf, &sci);
    if (!converted.ok) {
        return report_error(std::string(shown) + ": cannot be an SCI font: " + converted.refusal);
    }
    report_notes(shown, converted.notes);
    std::vector<guarded_file> guarded;
    std::string placed = place_output_file(sci_file, guarded);
    return write_action_file(build_sci_font_file(sci), placed.c_str(), sci_font_output, bdf_path,
                             std::move(guarded));
}
