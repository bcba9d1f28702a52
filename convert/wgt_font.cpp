#include "convert/wgt_font.h"

std::vector<std::uint8_t> build_wgt_image() { return {}; }
wgt_write_result write_wgt_file(const std::vector<std::uint8_t>&, const char*) {
    return {wgt_write_failed, "not built yet"};
}
wgt_write_result convert_sci_font() { return {wgt_write_failed, "not built yet"}; }
