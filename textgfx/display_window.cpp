/*
 * Opening always reports false, even for a null frame; closing has nothing to release.
 */
#include "textgfx/backends.h"

bool window_open(const std::uint8_t*) { return false; }
int window_wait_for_key() { return 0; }
void window_close() {}
