#include "driver/frame_output.h"

#include "driver/report.h"
#include "textgfx/png_image.h"
#include "textgfx/screen.h"

int write_frame_png(frame_view frame, const char* png_file,
                    const std::vector<guarded_file>& guarded) {
    std::vector<std::uint8_t> encoded = encode_view_png(frame);
    if (encoded.empty()) {
        return report_error(std::string("the picture of ") + std::to_string(frame.width) + "x" +
                            std::to_string(frame.height) + " pixels is too large for a PNG");
    }
    std::string failure = write_output({encoded}, png_file, png_output, guarded);
    if (!failure.empty()) {
        return report_error(failure);
    }
    return 0;
}

bool show_frame(frame_view frame, display_backend screen) {
    choose_display(screen);
    // the door takes any size once it is merged
    if (frame.width != screen_width || frame.height != screen_height) {
        choose_display(display_headless);
    }
    if (!display_open(frame.pixels)) {
        return false;
    }
    int key = display_wait_for_key();
    display_close();
    return key >= 0;
}
