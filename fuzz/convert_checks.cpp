// The convert target's checks: arbitrary bytes as an SCI font through the
// reader, the sheet's check and the converter, against the expected image.
#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "fuzz/check_support.h"

int expected_sci_check(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || data[0] != 0x87) {
        return 1;
    }
    if (size < 6 || word_at(data, size, 4) != 128) {
        return 2;
    }
    return 0;
}

std::vector<std::uint8_t> expected_wgt_image(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image;
    fill_expected_image(data, size, lay_out_expected_image(data, size), image);
    return image;
}

std::string check_convert_input(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that a read past its end is a
    // read outside the allocation; the other buffers live from one input to
    // the next.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size > 0 ? size : 1]);
    if (size > 0) {
        std::memcpy(copy.get(), data, size);
    }
    static std::vector<std::uint8_t> expected;
    static sci_font font;
    sci_check_result result = check_sci_font(read_sci_font(copy.get(), size, &font), font);
    int wanted = expected_sci_check(data, size);
    const sci_check_result wanted_result[] = {sci_font_ok, sci_font_bad_marker, sci_font_bad_count};
    if (result != wanted_result[wanted]) {
        return describe("check_sci_font", result, wanted_result[wanted]);
    }
    if (result != sci_font_ok) {
        return {};
    }
    std::vector<std::uint8_t> image = build_wgt_image(font);
    expected_layout layout = lay_out_expected_image(data, size);
    if (layout.image_size > max_image_bytes) {
        // Too large for the format: only its length matters, as the image is
        // refused whatever its bytes.
        if (image.size() != layout.image_size) {
            return describe("image of a font too large for the format",
                            static_cast<long long>(image.size()),
                            static_cast<long long>(layout.image_size));
        }
        return check_refusal(image);
    }
    std::string failure = check_image_structure(image);
    if (failure.empty()) {
        fill_expected_image(data, size, layout, expected);
        failure = compare_images(image, expected);
    }
    return failure;
}
