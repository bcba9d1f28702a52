// The command line, read as GNU tools read theirs: options may come before
// or after the operand, "--" ends them, an option with a value takes it as the
// next argument or after "=", and an argument that starts with "-" and is no
// option is refused rather than taken for a font. A second character "?"
// still asks for the usage, so "/?" and "-?" keep their old meaning.
#include "driver/options.h"

#include <cstring>

namespace {

enum option_id {
    option_help,
    option_version,
    option_png,
    option_wfn,
    option_screen,
    option_scale,
    option_list,
    option_extract,
    option_bdf,
    option_from_bdf,
    option_chart,
    option_text,
    option_text_file,
    option_width,
    option_encoding,
};

struct option_spec {
    const char* name;
    const char* short_name; // null where there is none
    const char* value;      // what the value is, for a message; null: it takes none
    option_id id;
};

// Every option, in the order --help lists them.
constexpr option_spec option_table[] = {
    {"--help", "-h", nullptr, option_help},
    {"--version", nullptr, nullptr, option_version},
    {"--png", nullptr, "a file", option_png},
    {"--wfn", nullptr, "a file", option_wfn},
    {"--screen", nullptr, "a screen: window, terminal or headless", option_screen},
    {"--scale", nullptr, "a whole number from 1", option_scale},
    {"--list", nullptr, "the game's folder", option_list},
    {"--extract", nullptr, "a file", option_extract},
    {"--bdf", nullptr, "a file", option_bdf},
    {"--from-bdf", nullptr, "a BDF font", option_from_bdf},
    {"--chart", nullptr, nullptr, option_chart},
    {"--text", nullptr, "a text", option_text},
    {"--text-file", nullptr, "a file", option_text_file},
    {"--width", nullptr, "a width in pixels", option_width},
    {"--encoding", nullptr, "a code page's name", option_encoding},
};

constexpr char help_text[] =
    "\nOptions, before or after the font:\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "  --png FILE          write the sheet to FILE as a PNG instead of showing it\n"
    "  --scale N           with --png, each pixel an N x N block, N from 1 to 16\n"
    "  --wfn FILE          write the converted font to FILE instead of temp.wfn\n"
    "  --screen NAME       show the sheet on NAME: window, terminal or headless\n"
    "  --list DIR          list the fonts of the game in DIR\n"
    "  --extract FILE      write FONT to FILE as an extraction tool saves it\n"
    "  --bdf FILE          write FONT to FILE as a BDF font\n"
    "  --from-bdf BDF      write the BDF font BDF to the operand FILE as an SCI font\n"
    "  --extract DIR GAME, --bdf DIR GAME\n"
    "                      every font of the game in folder GAME into folder DIR\n"
    "  --chart             show every glyph of FONT (1 to 256 characters) with its code\n"
    "  --text STRING       show STRING (UTF-8) set in FONT, in place of the sheet\n"
    "  --text-file FILE    the same for the text in FILE; - reads standard input\n"
    "  --width PIXELS      wrap the text at spaces as a message box that wide does\n"
    "  --encoding NAME     the code page of the game's text (default CP437), for the\n"
    "                      text and for the characters of --bdf and --from-bdf\n"
    "  --                  end the options; what follows is the font\n"
    "An option's value may also follow it after '=', as in --png=FILE.\n"
    "A FILE of '-' is standard output, which then carries that output alone;\n"
    "--from-bdf - FILE reads the BDF font from standard input.\n";

bool is(const char* argument, const char* text) {
    return std::strcmp(argument, text) == 0;
}

// The option that the argument spells, exactly or (for one with a value) as
// "--name=value"; null when it is none. joined_value is set for the latter.
const option_spec* find_option(const char* argument, const char** joined_value) {
    *joined_value = nullptr;
    for (const option_spec& option : option_table) {
        if (is(argument, option.name) ||
            (option.short_name != nullptr && is(argument, option.short_name))) {
            return &option;
        }
        std::size_t length = std::strlen(option.name);
        if (option.value != nullptr && std::strncmp(argument, option.name, length) == 0 &&
            argument[length] == '=') {
            *joined_value = argument + length + 1;
            return &option;
        }
    }
    return nullptr;
}

// The field of an option with a value, and for an action the action it
// names.
const char** value_field(command_line& command, option_id id, run_action* action) {
    *action = action_sheet;
    switch (id) {
    case option_png:
        return &command.png_file;
    case option_wfn:
        return &command.wfn_file;
    case option_screen:
        return &command.screen;
    case option_encoding:
        return &command.encoding;
    case option_scale:
        return &command.scale;
    case option_list:
        *action = action_list;
        return &command.action_value;
    case option_extract:
        *action = action_extract;
        return &command.action_value;
    case option_bdf:
        *action = action_bdf;
        return &command.action_value;
    case option_from_bdf:
        *action = action_from_bdf;
        return &command.action_value;
    case option_text:
        return &command.text;
    case option_text_file:
        return &command.text_file;
    case option_width:
        return &command.width;
    case option_help:
    case option_version:
    case option_chart:
        break;
    }
    return nullptr;
}

command_line refused(std::string problem) {
    command_line command;
    command.kind = command_bad;
    command.problem = std::move(problem);
    return command;
}

// The option that set the action, for messages.
const char* action_option_name(run_action action) {
    switch (action) {
    case action_list:
        return "--list";
    case action_extract:
        return "--extract";
    case action_bdf:
        return "--bdf";
    case action_from_bdf:
        return "--from-bdf";
    case action_sheet:
        break;
    }
    return "";
}

// --scale's value, a whole number from 1 to 16 in decimal digits alone; 0
// for any other.
int read_scale(const char* text) {
    int scale = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || scale > 16) {
            return 0;
        }
        scale = scale * 10 + (*digit - '0');
    }
    return scale <= 16 ? scale : 0;
}

// The option that chose the picture, for messages.
const char* picture_option_name(const command_line& command) {
    return command.picture == picture_chart ? "--chart"
           : command.text != nullptr        ? "--text"
                                            : "--text-file";
}

// --width as a number of pixels; 0 where it is none in range.
int read_text_width(const char* value) {
    int width = 0;
    for (const char* at = value; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9' || width > max_text_width) {
            return 0;
        }
        width = width * 10 + (*at - '0');
    }
    return width <= max_text_width ? width : 0;
}

// The options of the chart and the text: one picture, the text's options
// only with a text, none with an action. Empty when they agree.
std::string check_picture(command_line& command) {
    if (command.text != nullptr && command.text_file != nullptr) {
        return "--text and --text-file cannot be used together";
    }
    if (command.text != nullptr || command.text_file != nullptr) {
        if (command.picture == picture_chart) {
            return std::string("--chart and ") +
                   (command.text != nullptr ? "--text" : "--text-file") +
                   " cannot be used together";
        }
        command.picture = picture_text;
    }
    if (command.picture != picture_text && command.width != nullptr) {
        return "--width is for --text and --text-file";
    }
    // The code page of the text, or of a BDF's characters.
    if (command.encoding != nullptr && command.picture != picture_text &&
        command.action != action_bdf && command.action != action_from_bdf) {
        return "--encoding is for --text, --text-file, --bdf and --from-bdf";
    }
    if (command.width != nullptr) {
        command.text_width = read_text_width(command.width);
        if (command.text_width == 0) {
            return std::string("--width takes a number of pixels from 1 to ") +
                   std::to_string(max_text_width) + ", not '" + command.width + "'";
        }
    }
    if (command.picture == picture_sheet) {
        return {};
    }
    if (command.action != action_sheet) {
        return std::string(picture_option_name(command)) + " and " +
               action_option_name(command.action) + " cannot be used together";
    }
    if (command.wfn_file != nullptr) {
        return std::string("--wfn is for the sheet; it cannot be used with ") +
               picture_option_name(command);
    }
    return {};
}

// The tests that need the whole command line: options that clash, a screen
// that does not exist, a missing operand.
command_line finish(command_line command) {
    if (command.scale != nullptr) {
        command.png_scale = read_scale(command.scale);
        if (command.png_scale == 0) {
            return refused(std::string("--scale takes a whole number from 1 to 16, not '") +
                           command.scale + "'");
        }
        if (command.png_file == nullptr) {
            return refused("--scale is for the PNG picture; it needs --png");
        }
    }
    if (command.screen != nullptr && !is(command.screen, "window") &&
        !is(command.screen, "terminal") && !is(command.screen, "headless")) {
        return refused(std::string("--screen takes window, terminal or headless, not '") +
                       command.screen + "'");
    }
    if (command.png_file != nullptr && command.wfn_file != nullptr && is(command.png_file, "-") &&
        is(command.wfn_file, "-")) {
        return refused("--png and --wfn cannot both write to standard output");
    }
    if (command.png_file != nullptr && command.screen != nullptr) {
        return refused("--png and --screen cannot be used together");
    }
    std::string picture_problem = check_picture(command);
    if (!picture_problem.empty()) {
        return refused(picture_problem);
    }
    if (command.action != action_sheet) {
        const char* sheet_only = command.png_file != nullptr   ? "--png"
                                 : command.screen != nullptr   ? "--screen"
                                 : command.wfn_file != nullptr ? "--wfn"
                                                               : nullptr;
        if (sheet_only != nullptr) {
            return refused(std::string(sheet_only) + " is for the sheet; it cannot be used with " +
                           action_option_name(command.action));
        }
    }
    // The sheet ignores operands after its font, as the DOS program did; an
    // action takes exactly its own.
    const char* extra = command.action == action_list    ? command.operand
                        : command.action != action_sheet ? command.extra_operand
                                                         : nullptr;
    if (extra != nullptr) {
        return refused(std::string("extra operand '") + extra + "'");
    }
    if (command.action != action_list && command.operand == nullptr) {
        command.kind = command_usage_missing;
        return command;
    }
    command.kind = command_run;
    return command;
}

} // namespace

command_line read_command_line(int argc, char** argv) {
    command_line command;
    bool options_ended = false;
    for (int at = 1; at < argc; ++at) {
        char* argument = argv[at];
        if (!options_ended && is(argument, "--")) {
            options_ended = true;
            continue;
        }
        // Only the second character is tested, so "/?", "-?" and "a?" all ask
        // for the usage text while a lone "?" is a file name. Past the first
        // operand only an option-like "-?" asks: later operands are ignored.
        bool option_like = argument[0] == '-';
        if (!options_ended && argument[0] != '\0' && argument[1] == '?' &&
            (option_like || command.operand == nullptr)) {
            command.kind = command_usage;
            return command;
        }
        if (options_ended || argument[0] != '-' || argument[1] == '\0') {
            if (command.operand == nullptr) {
                command.operand = argument;
            } else if (command.extra_operand == nullptr) {
                command.extra_operand = argument;
            }
            continue;
        }
        const char* value = nullptr;
        const option_spec* option = find_option(argument, &value);
        if (option == nullptr) {
            return refused(std::string("unknown option '") + argument + "'");
        }
        if (option->id == option_help || option->id == option_version) {
            command.kind = option->id == option_help ? command_help : command_version;
            return command;
        }
        if (option->id == option_chart) {
            if (command.picture == picture_chart) {
                return refused("--chart is given twice");
            }
            command.picture = picture_chart;
            continue;
        }
        if (value == nullptr && at + 1 < argc) {
            value = argv[++at];
        }
        // A value that is missing or empty leaves the run without what it
        // needs; the message names the option.
        if (value == nullptr || value[0] == '\0') {
            return refused(std::string("option '") + option->name + "' needs " + option->value);
        }
        run_action action = action_sheet;
        const char** field = value_field(command, option->id, &action);
        if (*field != nullptr) {
            if (action != action_sheet && command.action != action) {
                return refused(std::string(action_option_name(command.action)) + " and " +
                               option->name + " cannot be used together");
            }
            return refused(std::string(option->name) + " is given twice");
        }
        *field = value;
        if (action != action_sheet) {
            command.action = action;
        }
    }
    return finish(command);
}

const char* option_help_text() {
    return help_text;
}
