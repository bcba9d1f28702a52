// The title that a window shows, set by the program before the display opens.
#include <cstdio>

#include "textgfx/display.h"

namespace {

char title[display_title_max + 1] = "GLYMMER";

} // namespace

void set_display_title(const char* text) {
    std::snprintf(title, sizeof title, "%s", text);
}

const char* display_title() {
    return title;
}
