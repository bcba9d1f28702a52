// The terminal backend: the frame drawn on the alternate screen of the
// terminal that standard output is, with the terminal in raw mode so that one
// key press ends the wait as the DOS direct console read did (no echo, Ctrl-C
// read as code 3). The picture is real pixels where the terminal answers that
// it takes kitty graphics or sixel images, and braille cells elsewhere;
// GLYMMER_GRAPHICS=kitty|sixel|braille overrides the answers. A terminal
// whose TERM is unset, empty or "dumb" is not drawn on at all: not one escape
// sequence goes to it, and the run is headless.
//
// The session (the settings, the screens, the signals, every write) belongs to
// terminal_session.cpp, and the answers and keys to terminal_answers.cpp. This
// file chooses the picture, draws it, and waits: with no timer, but for the
// rest of an answer or key cut off, so an untouched picture never wakes the
// process.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textgfx/display/backends.h"
#include "textgfx/display/braille_picture.h"
#include "textgfx/display/escape_text.h"
#include "textgfx/display/kitty_picture.h"
#include "textgfx/display/pixel_layout.h"
#include "textgfx/display/sixel_picture.h"
#include "textgfx/display/terminal_answers.h"
#include "textgfx/display/terminal_session.h"
#include "textgfx/screen.h"

namespace {

// White on black, as the sheet looks on a VGA screen, then the screen cleared
// in that colour.
constexpr char clear_sequence[] = "\x1b[0;97;40m\x1b[2J";

enum picture_kind { picture_braille, picture_kitty, picture_sixel };

bool terminal_active = false;
// Redirected standard input, whose byte or end is a key too; -1 when the
// keys come from the terminal alone.
int other_input = -1;

frame_view shown_frame = {nullptr, 0, 0};
// Set when a picture was drawn smaller than the frame, some of its pixels
// left out, and with it the terminal size that shows it exactly: told on
// standard error once the terminal is put back.
bool shown_scaled = false;
int exact_columns = 0;
int exact_rows = 0;

picture_kind shown_kind = picture_braille;
// The cell size the terminal reported when the window size ioctl gives no
// pixels; the cells keep their size when the window changes.
int answered_cell_width = 0;
int answered_cell_height = 0;
int sixel_max_width = 0;
int sixel_max_height = 0;
// The terminal answered the query, so it can be asked again after a resize.
bool terminal_answers_queries = false;
// Events the round trip took on its way, for the wait.
unsigned carried_events = 0;

struct window_size {
    int columns;
    int rows;
    int pixel_width; // 0 when the terminal does not say
    int pixel_height;
};

window_size query_size() {
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        // A terminal that does not know its size is taken as the classic one.
        return {80, 24, 0, 0};
    }
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

// Only whole cells hold the picture: a terminal may count its border in the
// pixel size it reports, and the division leaves that out.
pixel_terminal pixel_terminal_of(const window_size& size) {
    pixel_terminal terminal{size.columns,         size.rows, answered_cell_width,
                            answered_cell_height, 0,         0};
    if (size.pixel_width > 0 && size.pixel_height > 0) {
        terminal.cell_width = size.pixel_width / size.columns;
        terminal.cell_height = size.pixel_height / size.rows;
    }
    if (shown_kind == picture_sixel) {
        terminal.max_width = sixel_max_width;
        terminal.max_height = sixel_max_height;
    }
    return terminal;
}

// One line, centred and cut to the terminal's width, telling what size shows
// the picture exactly.
void append_size_hint(std::string& out, int row, const window_size& size, int needed_columns,
                      int needed_rows) {
    std::string hint = "Exact picture from ";
    append_number(hint, needed_columns);
    hint += 'x';
    append_number(hint, needed_rows);
    hint += " cells; this terminal has ";
    append_number(hint, size.columns);
    hint += 'x';
    append_number(hint, size.rows);
    hint += '.';
    auto width = static_cast<std::size_t>(size.columns);
    if (hint.size() > width) {
        hint.resize(width);
    }
    int column = static_cast<int>((width - hint.size()) / 2);
    append_cursor_move(out, row, column);
    out += hint;
}

// The braille picture; below its exact size the bottom line is kept for the
// hint.
void append_braille_screen(std::string& out, const window_size& size) {
    int width = shown_frame.width;
    int height = shown_frame.height;
    picture_layout layout = lay_out_picture(size.columns, size.rows, width, height);
    bool exact = layout.dots_across == width && layout.dots_down == height;
    exact_columns = braille_columns_for(width);
    exact_rows = braille_rows_for(height);
    shown_scaled = !exact;
    if (exact || size.rows < 2) {
        append_picture_text(out, shown_frame, layout);
        return;
    }
    layout = lay_out_picture(size.columns, size.rows - 1, width, height);
    append_picture_text(out, shown_frame, layout);
    append_size_hint(out, layout.top + layout.rows, size, exact_columns, exact_rows);
}

// The whole screen: the earlier image taken away, the screen cleared, the
// picture, the hint. A picture cut off by a stop was ended by the way back.
std::string make_screen() {
    window_size size = query_size();
    std::string text;
    if (shown_kind == picture_kitty) {
        append_kitty_removal(text);
    }
    text += clear_sequence;
    pixel_layout layout{};
    if (shown_kind != picture_braille) {
        layout = lay_out_pixels(pixel_terminal_of(size), {shown_frame.width, shown_frame.height});
        shown_scaled = layout.width > 0 && !layout.exact;
        exact_columns = layout.needed_columns;
        exact_rows = layout.needed_rows;
    }
    if (layout.width > 0 && shown_kind == picture_kitty) {
        append_kitty_picture(text, shown_frame, layout);
    } else if (layout.width > 0) {
        append_sixel_picture(text, shown_frame, layout);
    } else {
        append_braille_screen(text, size);
    }
    if (layout.width > 0 && layout.hint_row >= 0) {
        append_size_hint(text, layout.hint_row, size, layout.needed_columns, layout.needed_rows);
    }
    return text;
}

// A byte of redirected input: the byte, 0 at its end or at an error that
// ends it (a directory, a descriptor open only for writing), which count as
// a key too, and -1 when nothing was there after all.
int read_other_input() {
    unsigned char byte = 0;
    ssize_t got = read(other_input, &byte, 1);
    if (got == 1) {
        return byte;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return -1;
    }
    return 0;
}

// Draws the screen. Returns a key typed on the terminal while it went out,
// which ends the run with the rest unwritten; -1 when it went out whole, or a
// stop cut it off (the terminal, once taken again, brings the whole screen
// anew). Redirected input is left for the wait: a script that gives its
// byte, or its end, at once still gets the whole picture first.
int draw_picture() {
    std::string text = make_screen();
    std::size_t written = 0;
    for (;;) {
        terminal_write_result result =
            write_to_terminal(text.data() + written, text.size() - written, true, -1);
        written += result.written;
        switch (result.end) {
        case terminal_write_done:
        case terminal_write_handed_back:
            return -1;
        case terminal_write_failed:
            // A terminal that hung up ends the wait like a key.
            return 0;
        case terminal_write_input:
            break;
        }
        int key = read_key_skipping_answers();
        if (key != -1) {
            return key < 0 ? 0 : key;
        }
    }
}

// GLYMMER_GRAPHICS names the picture for a terminal that answers wrongly;
// any other value leaves the choice to the answers.
bool read_forced_picture(picture_kind& kind) {
    const char* forced = std::getenv("GLYMMER_GRAPHICS");
    if (forced == nullptr) {
        return false;
    }
    const struct {
        const char* name;
        picture_kind kind;
    } names[] = {{"kitty", picture_kitty}, {"sixel", picture_sixel}, {"braille", picture_braille}};
    for (const auto& name : names) {
        if (std::strcmp(forced, name.name) == 0) {
            kind = name.kind;
            return true;
        }
    }
    return false;
}

// The sizes the answers give: the cell from its own answer or from the text
// area's, and the largest sixel image.
void take_sizes(const terminal_answers& answers, const window_size& size) {
    if (answers.cell_pixel_width > 0) {
        answered_cell_width = answers.cell_pixel_width;
        answered_cell_height = answers.cell_pixel_height;
    } else if (answers.area_pixel_width > 0 && answers.area_pixel_height > 0) {
        answered_cell_width = answers.area_pixel_width / size.columns;
        answered_cell_height = answers.area_pixel_height / size.rows;
    }
    if (answers.sixel_max_width > 0) {
        sixel_max_width = answers.sixel_max_width;
        sixel_max_height = answers.sixel_max_height;
    }
}

// kitty puts its own name in TERM for the programs it starts, and keeps it
// across ssh; the multiplexers that would stand between it and the program
// (tmux, screen) put theirs there instead.
bool terminal_named_kitty() {
    const char* name = std::getenv("TERM");
    return name != nullptr && std::strcmp(name, "xterm-kitty") == 0;
}

// Kitty first, then sixel, then braille; pixels only where their size is
// known.
void choose_picture() {
    picture_kind forced = picture_braille;
    bool is_forced = read_forced_picture(forced);
    shown_kind = picture_braille;
    answered_cell_width = answered_cell_height = 0;
    sixel_max_width = sixel_max_height = 0;
    terminal_answers_queries = false;
    if (is_forced && forced == picture_braille) {
        return;
    }
    window_size size = query_size();
    bool ioctl_pixels = size.pixel_width > 0 && size.pixel_height > 0;
    if (is_forced && ioctl_pixels) {
        // Nothing left to ask: the picture is named and its size known.
        shown_kind = forced;
        return;
    }
    if (ioctl_pixels && terminal_named_kitty()) {
        // kitty says what it is without being asked, and the ioctl gives the
        // size: nothing is left to ask, and kitty takes milliseconds to
        // answer. Sent directly, the picture reaches it through ssh as well.
        // It answers, should a resize take the pixels away.
        shown_kind = picture_kitty;
        terminal_answers_queries = true;
        return;
    }
    answer_round_trip trip = ask_terminal(!ioctl_pixels);
    carried_events |= trip.events;
    const terminal_answers& answers = trip.answers;
    terminal_answers_queries = answers.attributes_seen;
    take_sizes(answers, size);
    bool pixels_known = ioctl_pixels || (answered_cell_width > 0 && answered_cell_height > 0);
    if (!pixels_known) {
        return;
    }
    if (is_forced) {
        shown_kind = forced;
    } else if (answers.attributes_seen && answers.kitty) {
        shown_kind = picture_kitty;
    } else if (answers.attributes_seen && answers.sixel) {
        shown_kind = picture_sixel;
    }
}

// What the terminal can show may change with its window: xterm holds the
// largest sixel image to the window, and without the window size ioctl's
// pixels the cell size comes from the answers alone.
void ask_again_after_resize() {
    if (shown_kind == picture_braille || !terminal_answers_queries) {
        return;
    }
    window_size size = query_size();
    bool ioctl_pixels = size.pixel_width > 0 && size.pixel_height > 0;
    if (shown_kind != picture_sixel && ioctl_pixels) {
        return;
    }
    answer_round_trip trip = ask_terminal(!ioctl_pixels);
    carried_events |= trip.events;
    take_sizes(trip.answers, size);
}

// What takes the picture away on every way out. Braille is text on the
// alternate screen and goes with it.
void set_removal_for_picture() {
    std::string removal;
    if (shown_kind == picture_kitty) {
        append_kitty_removal(removal);
    } else if (shown_kind == picture_sixel) {
        // The sixels belong to the cells they cover; clearing the screen
        // clears them too.
        removal += "\x1b[2J";
    }
    set_terminal_image_removal(removal.data(), removal.size());
}

// A terminal that calls itself dumb, or does not say what it is, gets no
// escape sequence at all.
bool terminal_takes_escapes() {
    const char* name = std::getenv("TERM");
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}

// Tells the user, once the terminal is back, that the picture left some of
// the frame's pixels out, and what terminal shows them all. The hint line
// said so while the picture showed; a frame of the screen's own size (the
// sheet) leaves it at that, as its runs always have, while a frame of
// another size (a chart, a text as large as it needs) is told about here
// too, where it stays readable after the run.
void report_scaled_picture() {
    bool screen_sized = shown_frame.width == screen_width && shown_frame.height == screen_height;
    if (!shown_scaled || screen_sized) {
        return;
    }
    std::fprintf(stderr,
                 "glymmer: the %dx%d frame was shown scaled down, some of its pixels left out; "
                 "a terminal of %dx%d cells shows it exactly\n",
                 shown_frame.width, shown_frame.height, exact_columns, exact_rows);
}

} // namespace

bool terminal_open(frame_view frame, bool input_spent) {
    if (terminal_active || !isatty(STDOUT_FILENO) || !terminal_takes_escapes()) {
        return false;
    }
    // Text printed before, still in stdio's buffer, belongs to the main screen.
    std::fflush(stdout);
    if (!take_terminal_screen()) {
        return false;
    }
    terminal_active = true;
    shown_frame = frame;
    shown_scaled = false;
    carried_events = 0;
    other_input = -1;
    struct stat input;
    struct stat output;
    // Standard input that is not this terminal (a file, a pipe, another
    // terminal) gives a key too, a byte or its end, unless the run has read
    // it to its end already, for the picture.
    if (!input_spent && fstat(STDIN_FILENO, &input) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
        !(S_ISCHR(input.st_mode) && input.st_rdev == output.st_rdev)) {
        other_input = STDIN_FILENO;
    }
    // Asked on the main screen, before the alternate screen is entered: a
    // terminal answers only once it has done all that came before the
    // question, and xterm takes milliseconds to switch screens. Raw mode is
    // on, so the answers are not echoed.
    choose_picture();
    set_removal_for_picture();
    enter_alternate_screen();
    return true;
}

int terminal_wait_for_key() {
    // A key typed before the picture ends the run at once: one read while
    // the answers were awaited, or one waiting on the terminal, which
    // nothing has read yet where nothing was asked.
    int key = take_typed_key();
    if (key == -1 && terminal_is_ours()) {
        key = read_key_skipping_answers();
    }
    if (key != -1) {
        // A terminal that hung up ends the wait like a key.
        return key < 0 ? 0 : key;
    }
    bool draw = true;
    for (;;) {
        unsigned events = carried_events | terminal_events();
        carried_events = 0;
        if (events & terminal_resized) {
            ask_again_after_resize();
            draw = true;
        }
        draw = draw || (events & terminal_taken_again);
        key = take_typed_key();
        if (key >= 0) {
            return key;
        }
        if (draw && terminal_is_ours()) {
            draw = false;
            key = draw_picture();
            if (key >= 0) {
                return key;
            }
            continue;
        }
        terminal_wait ready = wait_on_terminal(true, true, other_input, cut_answer_wait_ms());
        if (ready.timed_out) {
            key = give_up_on_cut_answer();
        } else if (ready.keys) {
            key = read_key_skipping_answers();
        } else if (ready.watched) {
            key = read_other_input();
        }
        if (key != -1) {
            // A terminal that hung up ends the wait like a key.
            return key < 0 ? 0 : key;
        }
    }
}

void terminal_close() {
    if (!terminal_active) {
        return;
    }
    if (terminal_is_ours()) {
        discard_key_rest();
    }
    release_terminal();
    terminal_active = false;
    other_input = -1;
    report_scaled_picture();
    shown_frame = {nullptr, 0, 0};
    shown_scaled = false;
}
