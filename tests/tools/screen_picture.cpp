#include "tools/screen_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>

namespace {

// The game's pixels are 6/5 as tall as wide: a frame W x H is a picture of
// 5W : 6H, 4:3 for the 320x200 screen.
constexpr long pixel_across = 5;
constexpr long pixel_down = 6;
// Pictures whose height is whole rows at the exact shape lie this far apart
// at most; further, any width is taken with its height rounded down.
constexpr long largest_exact_step = 16;

bool same_color(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool is_blank(rgb_color color, const std::vector<rgb_color>& blank) {
    return std::any_of(blank.begin(), blank.end(),
                       [color](rgb_color candidate) { return same_color(color, candidate); });
}

// How near a colour of the scripts' may come to a VGA colour: sixel gives
// colours in percent, so a shown VGA colour may be off by about 1.3 a channel.
constexpr int least_distance_to_vga = 8;

// The VGA colour that comes nearest to `color` in every channel at once, when
// it is no more than least_distance_to_vga away in each; -1 when none is.
int vga_color_near(rgb_color color) {
    for (int index = 0; index < vga_palette_colors; ++index) {
        rgb_color vga = vga_palette_color(static_cast<std::uint8_t>(index));
        if (std::abs(vga.red - color.red) <= least_distance_to_vga &&
            std::abs(vga.green - color.green) <= least_distance_to_vga &&
            std::abs(vga.blue - color.blue) <= least_distance_to_vga) {
            return index;
        }
    }
    return -1;
}

int squared_distance(rgb_color a, rgb_color b) {
    int red = a.red - b.red;
    int green = a.green - b.green;
    int blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// Terminals may round a colour on its way through (sixel gives colours in
// percent), so a shown pixel counts as the VGA colour nearest to it. A picture
// has few colours, so the answers are kept.
rgb_color nearest_vga_color(rgb_color shown) {
    static std::map<std::uint32_t, rgb_color> known;
    std::uint32_t key = static_cast<std::uint32_t>(shown.red << 16 | shown.green << 8 | shown.blue);
    auto found = known.find(key);
    if (found != known.end()) {
        return found->second;
    }
    rgb_color best = vga_palette_color(0);
    for (int index = 1; index < vga_palette_colors; ++index) {
        rgb_color candidate = vga_palette_color(static_cast<std::uint8_t>(index));
        if (squared_distance(candidate, shown) < squared_distance(best, shown)) {
            best = candidate;
        }
    }
    known.emplace(key, best);
    return best;
}

std::string describe_rect(pixel_rect rect) {
    return std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
           std::to_string(rect.x) + "+" + std::to_string(rect.y);
}

picture_verdict refuse(std::string reason, pixel_rect picture = {}) {
    picture_verdict verdict;
    verdict.reason = std::move(reason);
    verdict.picture = picture;
    return verdict;
}

bool inside_image(const rgb_image& image, pixel_rect rect) {
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
           rect.x + rect.width <= image.width && rect.y + rect.height <= image.height;
}

bool inside_rect(pixel_rect rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

bool has_two_colors(const rgb_image& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!same_color(pixel_at(image, x, y), pixel_at(image, 0, 0))) {
                return true;
            }
        }
    }
    return false;
}

// The smallest rectangle holding every pixel of `area` that is not blank;
// width 0 when there is none.
pixel_rect find_non_blank(const rgb_image& screen, pixel_rect area,
                          const std::vector<rgb_color>& blank) {
    int left = area.x + area.width;
    int right = area.x - 1;
    int top = area.y + area.height;
    int bottom = area.y - 1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!is_blank(pixel_at(screen, x, y), blank)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < left) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// A picture is one solid rectangle: a blank pixel inside it means two
// pictures, or one with a piece missing.
int count_blank_inside(const rgb_image& screen, pixel_rect picture,
                       const std::vector<rgb_color>& blank) {
    int count = 0;
    for (int y = picture.y; y < picture.y + picture.height; ++y) {
        for (int x = picture.x; x < picture.x + picture.width; ++x) {
            count += is_blank(pixel_at(screen, x, y), blank);
        }
    }
    return count;
}

int count_color_outside(const rgb_image& screen, pixel_rect picture, rgb_color color) {
    int count = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            count += !inside_rect(picture, x, y) && same_color(pixel_at(screen, x, y), color);
        }
    }
    return count;
}

// What the place and size must be, checked as properties rather than worked
// out: the frame's shape (4:3 for 320x200) up to the rounding of one pixel
// row, at least the frame's own size, no room for the next larger picture of
// that shape (for 320x200: 4 pixels wider, 3 higher), equal margins up to an
// odd pixel. Empty when they hold.
std::string check_geometry(pixel_rect picture, pixel_rect area, const rgb_image& frame) {
    std::string size = describe_rect(picture) + " in the area " + describe_rect(area);
    long across = pixel_across * frame.width;
    long down = pixel_down * frame.height;
    if (std::abs(picture.height * across - picture.width * down) >= across) {
        return "the picture " + size + " is not of the frame's shape, " + std::to_string(across) +
               ":" + std::to_string(down);
    }
    if (picture.width < frame.width || picture.height < frame.height) {
        return "the picture " + size + " is smaller than the frame, so it cannot be exact";
    }
    long step = across / std::gcd(across, down);
    step = step <= largest_exact_step ? step : 1;
    long larger_width = picture.width + step;
    long larger_height = larger_width * down / across;
    if (area.width >= larger_width && area.height >= larger_height) {
        return "the picture " + size + " leaves room to be larger";
    }
    int left = picture.x - area.x;
    int right = area.x + area.width - (picture.x + picture.width);
    int top = picture.y - area.y;
    int bottom = area.y + area.height - (picture.y + picture.height);
    if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1) {
        return "the picture " + size + " is not centred: margins left " + std::to_string(left) +
               ", right " + std::to_string(right) + ", top " + std::to_string(top) + ", bottom " +
               std::to_string(bottom);
    }
    return "";
}

// The screen pixel at the middle of the span that source pixel `index` covers
// when `count` source pixels are spread over `size` screen pixels.
int span_middle(int index, int count, int size) {
    int first = index * size / count;
    int last = (index + 1) * size / count - 1;
    return (first + last) / 2;
}

// The colours of the empty terminal and of its cursor must not be ones the
// picture may show, or the picture could not be told from the terminal.
std::string check_terminal_colors(const std::vector<rgb_color>& blank, rgb_color cursor) {
    std::vector<rgb_color> colors = blank;
    colors.push_back(cursor);
    for (rgb_color color : colors) {
        int near = vga_color_near(color);
        if (near >= 0) {
            char line[120];
            std::snprintf(line, sizeof line,
                          "the terminal colour #%02x%02x%02x is too near VGA colour %d, which the "
                          "picture may show",
                          color.red, color.green, color.blue, near);
            return line;
        }
    }
    return "";
}

} // namespace

bool read_ppm(const std::string& bytes, rgb_image& image) {
    int width = 0;
    int height = 0;
    int max_value = 0;
    int header_bytes = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &max_value, &header_bytes) !=
            3 ||
        width <= 0 || height <= 0 || width > 16384 || height > 16384 || max_value != 255) {
        return false;
    }
    // One whitespace byte ends the header.
    std::size_t at = static_cast<std::size_t>(header_bytes) + 1;
    std::size_t pixel_bytes =
        3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes.size() != at + pixel_bytes) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return true;
}

bool parse_rect(const std::string& text, pixel_rect& rect) {
    int consumed = 0;
    return std::sscanf(text.c_str(), "%dx%d+%d+%d%n", &rect.width, &rect.height, &rect.x, &rect.y,
                       &consumed) == 4 &&
           static_cast<std::size_t>(consumed) == text.size() && rect.width > 0 && rect.height > 0;
}

bool parse_color(const std::string& text, rgb_color& color) {
    unsigned value = 0;
    int consumed = 0;
    if (text.size() != 7 || std::sscanf(text.c_str(), "#%6x%n", &value, &consumed) != 1 ||
        consumed != 7) {
        return false;
    }
    color = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
    return true;
}

bool parse_colors(const std::string& text, std::vector<rgb_color>& colors) {
    colors.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::size_t end = comma == std::string::npos ? text.size() : comma;
        rgb_color color{};
        if (!parse_color(text.substr(start, end - start), color)) {
            return false;
        }
        colors.push_back(color);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

rgb_color pixel_at(const rgb_image& image, int x, int y) {
    std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x));
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

picture_verdict check_shown_picture(const rgb_image& screen, const rgb_image& frame,
                                    pixel_rect area, const std::vector<rgb_color>& blank,
                                    rgb_color cursor) {
    std::string wrong_colors = check_terminal_colors(blank, cursor);
    if (!wrong_colors.empty()) {
        return refuse(wrong_colors);
    }
    if (!has_two_colors(frame)) {
        return refuse("the frame is of one colour, so it would match a blank rectangle");
    }
    if (!inside_image(screen, area)) {
        return refuse("the area " + describe_rect(area) + " is not inside the screenshot");
    }
    pixel_rect picture = find_non_blank(screen, area, blank);
    if (picture.width == 0) {
        return refuse("no picture: the area holds only the empty terminal's colours");
    }
    int holes = count_blank_inside(screen, picture, blank);
    if (holes != 0) {
        return refuse("what differs from the empty terminal, " + describe_rect(picture) +
                          ", is no solid picture: " + std::to_string(holes) +
                          " pixels of the empty terminal's colours inside it",
                      picture);
    }
    std::string wrong_geometry = check_geometry(picture, area, frame);
    if (!wrong_geometry.empty()) {
        return refuse(wrong_geometry, picture);
    }
    int cursor_pixels = count_color_outside(screen, picture, cursor);
    if (cursor_pixels != 0) {
        return refuse("the cursor shows beside the picture (" + std::to_string(cursor_pixels) +
                          " pixels of its colour)",
                      picture);
    }

    picture_verdict verdict;
    verdict.picture = picture;
    std::string examples;
    for (int y = 0; y < frame.height; ++y) {
        int screen_y = picture.y + span_middle(y, frame.height, picture.height);
        for (int x = 0; x < frame.width; ++x) {
            int screen_x = picture.x + span_middle(x, frame.width, picture.width);
            rgb_color shown = nearest_vga_color(pixel_at(screen, screen_x, screen_y));
            rgb_color expected = nearest_vga_color(pixel_at(frame, x, y));
            if (!same_color(shown, expected) && ++verdict.wrong_pixels <= 3) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "; pixel (%d, %d) at (%d, %d) is #%02x%02x%02x, not #%02x%02x%02x", x,
                              y, screen_x, screen_y, shown.red, shown.green, shown.blue,
                              expected.red, expected.green, expected.blue);
                examples += line;
            }
        }
    }
    verdict.ok = verdict.wrong_pixels == 0;
    verdict.reason = "the picture " + describe_rect(picture) + ": " +
                     std::to_string(frame.width * frame.height - verdict.wrong_pixels) + " of " +
                     std::to_string(frame.width * frame.height) + " pixels agree" + examples;
    return verdict;
}

picture_verdict check_cleared_area(const rgb_image& screen, pixel_rect area,
                                   const std::vector<rgb_color>& blank, rgb_color cursor) {
    std::string wrong_colors = check_terminal_colors(blank, cursor);
    if (!wrong_colors.empty()) {
        return refuse(wrong_colors);
    }
    if (!inside_image(screen, area)) {
        return refuse("the area " + describe_rect(area) + " is not inside the screenshot");
    }
    int cursor_pixels = 0;
    int other_pixels = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            rgb_color color = pixel_at(screen, x, y);
            cursor_pixels += same_color(color, cursor);
            other_pixels += !same_color(color, cursor) && !is_blank(color, blank);
        }
    }
    if (other_pixels != 0) {
        return refuse(std::to_string(other_pixels) +
                      " pixels of the area are neither the empty terminal's colours nor the "
                      "cursor: something "
                      "is left on the screen");
    }
    if (cursor_pixels == 0) {
        return refuse("no cursor shows in the area");
    }
    picture_verdict verdict;
    verdict.ok = true;
    verdict.reason = "the area holds only the empty terminal's colours and the cursor (" +
                     std::to_string(cursor_pixels) + " pixels)";
    return verdict;
}
