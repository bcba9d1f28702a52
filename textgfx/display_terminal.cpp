/*
 * Declines every frame: opening returns false without reading it, and waiting never blocks.
 */
#include "textgfx/backends.h"

bool terminal_open(const std::uint8_t*) { return false; }
int terminal_wait_for_key() { return 0; }
void terminal_close() {}
