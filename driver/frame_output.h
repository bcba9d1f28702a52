// The two ways a drawn frame leaves the run: written as a PNG picture, or
// shown on a screen until a key. The chart and the text proof go out through
// these, and the sheet's PNG too, so each way is taken in one place.
#pragma once

#include <vector>

#include "output/output_file.h"
#include "textgfx/display.h"
#include "textgfx/frame_view.h"

// Writes the frame to png_file ("-" for standard output) as a PNG picture,
// each pixel a scale x scale block, never over a guarded file. The run's
// status: 0, or 1 after a message.
int write_frame_png(frame_view frame, const char* png_file, int scale,
                    const std::vector<guarded_file>& guarded);

// Shows the frame on the screen (display_auto: the first that can show it)
// until a key. False when a screen the user named cannot show it.
bool show_frame(frame_view frame, display_backend screen);
