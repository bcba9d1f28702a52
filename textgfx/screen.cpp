// The drawing state of the text graphics and the four screen operations. The
// display memory of the 320x200 256-colour mode is emulated here; whichever
// backend display_open chose shows it.
#include "textgfx/screen.h"

#include <cstring>

#include "textgfx/display.h"

namespace {

// The emulated display memory. It exists for the whole run, so the frame that
// the backend was given stays valid until display_close.
std::uint8_t display_memory[frame_buffer_bytes];
bool display_is_open = false;
// Whether anything can have been drawn since the program started; before
// that the memory is still zero, as static storage starts, and is left
// untouched, so that the pages no drawing reaches are never mapped at all.
bool display_memory_used = false;

constexpr clip_rect whole_screen = {0, 0, screen_width - 1, screen_height - 1};

} // namespace

std::uint8_t* frame_buffer = nullptr;
clip_rect clip_window = whole_screen;
std::uint16_t text_color = 0;
std::int16_t text_cursor_x = 0;

void enter_graphics_mode_in_memory() {
    frame_buffer = display_memory;
    // The mode switch of a real VGA clears every pixel to index 0.
    if (display_memory_used) {
        std::memset(display_memory, 0, sizeof display_memory);
    }
    display_memory_used = true;
}

bool enter_graphics_mode() {
    enter_graphics_mode_in_memory();
    display_is_open = display_open({display_memory, screen_width, screen_height});
    return display_is_open;
}

void set_text_color(std::uint8_t color) {
    text_color = color;
}

int wait_for_key() {
    if (!display_is_open) {
        return -1;
    }
    int key = display_wait_for_key();
    return key < 0 ? key : key & 0xFF;
}

void restore_text_mode() {
    if (!display_is_open) {
        return;
    }
    display_close();
    display_is_open = false;
}

frame_view drawn_frame() {
    return {frame_buffer, screen_width, screen_height};
}
