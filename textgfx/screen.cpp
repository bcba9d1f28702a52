#include "textgfx/screen.h"

std::uint8_t* frame_buffer = nullptr;
clip_rect clip_window = {0, 0, 319, 199};
std::uint16_t text_color = 0;
std::int16_t text_cursor_x = 0;
void enter_graphics_mode() {}
void set_text_color(std::uint8_t) {}
int wait_for_key() { return 0; }
void restore_text_mode() {}
void reset_drawing_state() {}
