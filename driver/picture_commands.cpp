// The chart and the text proof: the font read into a value (a file, or a
// game's font), the picture drawn by its room, then out through the one PNG
// writer or the one screen path of the driver (frame_output.h).
#include "driver/picture_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/font_chart.h"
#include "common/code_page.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "common/le16.h"
#include "convert/sci_font.h"
#include "driver/font_messages.h"
#include "driver/frame_output.h"
#include "driver/game_font.h"
#include "driver/report.h"
#include "output/output_file.h"
#include "proof/text_proof.h"
#include "proof/utf8_text.h"

namespace {

// More text than any game's message, and little enough to hold whole.
constexpr std::size_t text_max_bytes = 1 << 20;

// Reads the font operand into font, with the messages of --bdf; false after
// a message. The files it was read from go into guarded.
bool read_font_value(const char* path, sci_font* font, std::vector<guarded_file>& guarded) {
    font_lookup lookup = read_font_operand(path);
    switch (lookup.status) {
    case font_lookup_missing:
    case font_lookup_failed:
        report_error(lookup.problem);
        return false;
    case font_lookup_found:
        break;
    }
    guard_path(path, "the input font", guarded);
    guard_game_files(lookup.game_files, guarded);
    std::size_t length = std::min(lookup.bytes.size(), sci_max_file_bytes);
    switch (read_sci_font(lookup.bytes.data(), length, font)) {
    case sci_read_ok:
        break;
    case sci_read_bad_marker:
        report_error(describe_not_sci_font(path));
        return false;
    case sci_read_bad_count:
        report_error(describe_refused_count(path, font->char_count));
        return false;
    }
    if (font->past_end > 0) {
        report_error(std::string("warning: ") + path + ": " + std::to_string(font->past_end) +
                     " of the " + std::to_string(font->char_count) + " glyphs " +
                     (font->past_end == 1 ? "reaches" : "reach") + " past the end of the file");
    }
    return true;
}

// The picture out, with --png or on the screen.
// failed: the run ends with status 1 however the picture goes out.
int put_out(const canvas& picture, const command_line& command, picture_screen screen,
            std::vector<guarded_file>& guarded, bool failed) {
    if (command.png_file != nullptr) {
        if (command.text_file != nullptr &&
            std::strcmp(command.text_file, standard_output_name) != 0) {
            guard_path(command.text_file, "the text", guarded);
        }
        return write_frame_png(view_of(picture), command.png_file, command.png_scale, guarded);
    }
    // The text read from standard input leaves no keys there; and the
    // window program, which ends the run, ends it as this run would.
    set_display_input_spent(command.text_file != nullptr &&
                            std::strcmp(command.text_file, standard_output_name) == 0);
    set_display_run_failed(failed);
    if (!show_frame(view_of(picture), screen.backend)) {
        return report_error(screen.cannot_start);
    }
    return exit_ok;
}

// The text of --text, or of --text-file's file ("-": standard input), whole.
// Empty on success, else the problem.
std::string read_text(const command_line& command, std::vector<std::uint8_t>* bytes) {
    if (command.text != nullptr) {
        bytes->assign(command.text, command.text + std::strlen(command.text));
        return {};
    }
    bool from_input = std::strcmp(command.text_file, standard_output_name) == 0;
    int descriptor = from_input ? STDIN_FILENO : open(command.text_file, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return describe_unopened_font(command.text_file, errno);
    }
    int error = read_whole_file(descriptor, text_max_bytes, bytes);
    if (!from_input) {
        close(descriptor);
    }
    if (error != 0) {
        return std::string("cannot read ") + command.text_file + ": " + std::strerror(error);
    }
    if (bytes->size() > text_max_bytes) {
        return std::string(command.text_file) + ": more than " + std::to_string(text_max_bytes) +
               " bytes of text";
    }
    return {};
}

// Where the text came from, for its messages.
std::string text_name(const command_line& command) {
    if (command.text != nullptr) {
        return "text";
    }
    return std::strcmp(command.text_file, standard_output_name) == 0 ? "standard input"
                                                                     : command.text_file;
}

std::string code_point_name(char32_t character) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return name;
}

// The word as UTF-8, control characters by their code points, so that
// nothing in it can act on the terminal.
std::string shown_word(const std::u32string& word) {
    std::string shown;
    for (char32_t character : word) {
        if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict)
            // where a string literal goes before a temporary string.
            shown += '<';
            shown += code_point_name(character);
            shown += '>';
        } else if (character < 0x80) {
            shown += static_cast<char>(character);
        } else if (character < 0x800) {
            shown += static_cast<char>(0xC0 | (character >> 6));
            shown += static_cast<char>(0x80 | (character & 0x3F));
        } else if (character < 0x10000) {
            shown += static_cast<char>(0xE0 | (character >> 12));
            shown += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            shown += static_cast<char>(0x80 | (character & 0x3F));
        } else {
            shown += static_cast<char>(0xF0 | (character >> 18));
            shown += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
            shown += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            shown += static_cast<char>(0x80 | (character & 0x3F));
        }
    }
    return shown;
}

std::string describe_note(const proof_note& note, const char* page_name, const sci_font& font,
                          int box_width) {
    switch (note.kind) {
    case proof_not_in_page:
        return code_point_name(note.character) + " is not in code page " + page_name;
    case proof_not_in_font:
        return code_point_name(note.character) + " (code " + std::to_string(note.code) + " in " +
               page_name + ") has no glyph: the font has " + std::to_string(font.char_count) +
               " characters";
    case proof_word_broken:
        return "the word '" + shown_word(note.word) + "' (" + std::to_string(note.word_width) +
               " pixels) is wider than --width " + std::to_string(box_width) +
               " and is broken where it must be";
    }
    return {};
}

int show_chart(const command_line& command, picture_screen screen) {
    sci_font font;
    std::vector<guarded_file> guarded;
    if (!read_font_value(command.operand, &font, guarded)) {
        return exit_failed;
    }
    return put_out(draw_font_chart(font, command.operand), command, screen, guarded, false);
}

int show_text(const command_line& command, picture_screen screen) {
    const char* page_name = command.encoding != nullptr ? command.encoding : default_code_page;
    code_page page;
    std::string failure;
    if (!load_code_page(page_name, &page, &failure)) {
        report_error(failure);
        return exit_no_argument;
    }
    sci_font font;
    std::vector<guarded_file> guarded;
    if (!read_font_value(command.operand, &font, guarded)) {
        return exit_failed;
    }
    std::vector<std::uint8_t> bytes;
    failure = read_text(command, &bytes);
    if (!failure.empty()) {
        return report_error(failure);
    }
    std::string name = text_name(command);
    std::vector<char32_t> text;
    text_position bad{0, 0};
    switch (decode_utf8_text(bytes.data(), bytes.size(), &text, &bad)) {
    case utf8_ok:
        break;
    case utf8_invalid:
        return report_error(name + ":" + std::to_string(bad.line) + ":" +
                            std::to_string(bad.column) + ": invalid UTF-8");
    case utf8_no_converter:
        return report_error("iconv cannot decode UTF-8 here: are glibc's gconv modules missing?");
    }
    text_proof proof = set_text_proof(font, page, text, command.text_width);
    bool missing = false;
    for (const proof_note& note : proof.notes) {
        missing = missing || note.kind != proof_word_broken;
        report_error(name + ":" + std::to_string(note.at.line) + ":" +
                     std::to_string(note.at.column) + ": " +
                     describe_note(note, page_name, font, command.text_width));
    }
    if (proof.picture.width == 0) {
        return report_error(
            name + ": the text needs a picture of " + std::to_string(proof.needed_width) + "x" +
            std::to_string(proof.needed_height) + " pixels, larger than a proof is made (" +
            std::to_string(proof_max_side) + " a side, " + std::to_string(proof_max_pixels) +
            " in all); --width wraps it");
    }
    int status = put_out(proof.picture, command, screen, guarded, missing);
    return status == exit_ok && missing ? exit_failed : status;
}

} // namespace

int show_picture(const command_line& command, picture_screen screen) {
    return command.picture == picture_chart ? show_chart(command, screen)
                                            : show_text(command, screen);
}
