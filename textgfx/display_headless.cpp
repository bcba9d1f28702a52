/*
 * Shows nothing: the frame is ignored and the wait returns 0 at once.
 */
#include "textgfx/backends.h"

void headless_open(const std::uint8_t*) {}
int headless_wait_for_key() { return 0; }
void headless_close() {}
