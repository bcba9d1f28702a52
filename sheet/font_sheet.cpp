#include "sheet/font_sheet.h"

void show_font_sheet(char*) {}
