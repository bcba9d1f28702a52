#include "driver/frame_output.h"

#include "common/exit_status.h"
#include "driver/report.h"
#include "png/png_writer.h"

int write_frame_png(frame_view frame, const char* png_file, int scale,
                    const std::vector<guarded_file>& guarded) {
    std::vector<std::uint8_t> encoded = encode_png(frame, scale);
    if (encoded.empty()) {
        return report_error(std::string("the picture of ") + std::to_string(frame.width) + "x" +
                            std::to_string(frame.height) + " pixels is too large for a PNG");
    }
    std::string failure = write_output(encoded, png_file, png_output, guarded);
    if (!failure.empty()) {
        return report_error(failure);
    }
    return exit_ok;
}

bool show_frame(frame_view frame, display_backend screen) {
    choose_display(screen);
    if (!display_open(frame)) {
        return false;
    }
    int key = display_wait_for_key();
    display_close();
    return key >= 0;
}
