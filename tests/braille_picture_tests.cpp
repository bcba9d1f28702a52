// The terminal picture: where it goes on terminals of each size, that a large
// enough terminal shows every pixel, and that a smaller one loses no stroke.
// The cells are read back by the test's own decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "textgfx/display/braille_picture.h"
#include "textgfx/screen.h"
#include "tools/cell_decoder.h"

namespace {

using frame_bytes = std::vector<std::uint8_t>;

frame_bytes blank_frame() {
    return frame_bytes(frame_buffer_bytes, 0);
}

// Ink and background mixed so that neighbours differ in every direction and
// the same value never lines up with a cell; ink comes in several indices.
frame_bytes speckled_frame() {
    frame_bytes frame = blank_frame();
    std::uint32_t state = 12345;
    const std::uint8_t inks[] = {15, 1, 7, 128, 255};
    for (int i = 0; i < frame_buffer_bytes; ++i) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) & 1) {
            frame[static_cast<std::size_t>(i)] = inks[(state >> 20) % 5];
        }
    }
    return frame;
}

struct played_picture {
    picture_layout layout;
    cell_grid grid;
    std::vector<std::uint8_t> dots; // layout.dots_across... as the cells show them
    bool decoded = false;
};

// The frame is frame_width x frame_height, the screen's size unless a case
// names another.
played_picture play_picture(const frame_bytes& frame, int columns, int rows,
                            int frame_width = screen_width, int frame_height = screen_height) {
    played_picture played;
    played.layout = lay_out_picture(columns, rows, frame_width, frame_height);
    played.grid = make_cell_grid(columns, rows);
    std::string text;
    append_picture_text(text, {frame.data(), frame_width, frame_height}, played.layout);
    played.decoded = play_terminal_output(played.grid, text) &&
                     read_braille_dots(played.grid, played.layout.left, played.layout.top,
                                       played.layout.columns, played.layout.rows, played.dots);
    return played;
}

bool dot_at(const played_picture& played, int x, int y) {
    return played.dots[static_cast<std::size_t>(y * 2 * played.layout.columns + x)] != 0;
}

int count_dots(const played_picture& played) {
    int count = 0;
    for (std::uint8_t dot : played.dots) {
        count += dot;
    }
    return count;
}

TEST(braille_picture, layout_fits_centres_and_is_exact_only_when_there_is_room) {
    struct layout_case {
        const char* name;
        int columns;
        int rows;
        bool exact;
    };
    const layout_case cases[] = {
        {"just large enough", 160, 50, true}, {"the e2e pane", 330, 110, true},
        {"one column short", 159, 50, false}, {"one row short", 160, 49, false},
        {"wide and low", 400, 30, false},     {"narrow and tall", 60, 120, false},
        {"classic 80x24", 80, 24, false},     {"one cell", 1, 1, false},
        {"no size at all", 0, 0, false},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        picture_layout layout = lay_out_picture(c.columns, c.rows, screen_width, screen_height);
        int columns = c.columns < 1 ? 1 : c.columns;
        int rows = c.rows < 1 ? 1 : c.rows;
        EXPECT_EQ(layout.dots_across == screen_width && layout.dots_down == screen_height, c.exact);
        EXPECT_GE(layout.dots_across, 1);
        EXPECT_GE(layout.dots_down, 1);
        EXPECT_LE(layout.dots_across, screen_width);
        EXPECT_LE(layout.dots_down, screen_height);
        EXPECT_EQ(layout.columns, (layout.dots_across + 1) / 2);
        EXPECT_EQ(layout.rows, (layout.dots_down + 3) / 4);
        // Inside the terminal, the margins on both sides within one cell.
        EXPECT_GE(layout.left, 0);
        EXPECT_GE(layout.top, 0);
        int right_margin = columns - layout.left - layout.columns;
        int bottom_margin = rows - layout.top - layout.rows;
        EXPECT_GE(right_margin, 0);
        EXPECT_GE(bottom_margin, 0);
        EXPECT_LE(right_margin - layout.left, 1);
        EXPECT_GE(right_margin - layout.left, 0);
        EXPECT_LE(bottom_margin - layout.top, 1);
        EXPECT_GE(bottom_margin - layout.top, 0);
        if (!c.exact && columns > 1 && rows > 1) {
            // The frame's shape kept to a dot, and the room used along one side.
            EXPECT_LE(
                std::abs(layout.dots_across * screen_height - layout.dots_down * screen_width),
                screen_width);
            EXPECT_TRUE(layout.columns == columns || layout.rows == rows);
        }
    }
}

TEST(braille_picture, large_terminal_shows_every_pixel) {
    struct size_case {
        const char* name;
        int columns;
        int rows;
        int left;
        int top;
    };
    const size_case cases[] = {
        {"exactly 160x50", 160, 50, 0, 0},
        {"330x110, centred", 330, 110, 85, 30},
        {"odd margins", 163, 53, 1, 1},
    };
    frame_bytes frame = speckled_frame();
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        played_picture played = play_picture(frame, c.columns, c.rows);
        ASSERT_TRUE(played.decoded);
        ASSERT_EQ(played.layout.columns, braille_columns_for(screen_width));
        ASSERT_EQ(played.layout.rows, braille_rows_for(screen_height));
        EXPECT_EQ(played.layout.left, c.left);
        EXPECT_EQ(played.layout.top, c.top);
        int wrong = 0;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                bool ink = frame[static_cast<std::size_t>(y * screen_width + x)] != 0;
                if (dot_at(played, x, y) != ink && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") reads back wrong";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(count_cells_outside(played.grid, c.left, c.top, braille_columns_for(screen_width),
                                      braille_rows_for(screen_height)),
                  0);
    }
}

// A frame of another size, odd both ways so that the last cells are half
// used: every pixel from a cell for each 2x4 of them up, and no stroke lost
// below that.
TEST(braille_picture, a_frame_of_any_size_shows_exactly_where_the_cells_hold_it) {
    struct frame_case {
        const char* name;
        int width;
        int height;
        int columns;
        int rows;
        bool exact;
    };
    const frame_case cases[] = {
        {"37x23 on its exact 19x6", 37, 23, 19, 6, true},
        {"37x23 on a larger terminal", 37, 23, 80, 24, true},
        {"37x23 one column short", 37, 23, 18, 6, false},
        {"a wide 700x90 on 200x50", 700, 90, 200, 50, false},
        {"a tall 9x300 on 80x24", 9, 300, 80, 24, false},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_bytes frame(static_cast<std::size_t>(c.width * c.height), 0);
        // A one-pixel frame round the edge and the far corner pixel's
        // neighbour: every side's last pixel must reach the picture.
        for (int x = 0; x < c.width; ++x) {
            frame[static_cast<std::size_t>(x)] = 15;
            frame[static_cast<std::size_t>((c.height - 1) * c.width + x)] = 15;
        }
        for (int y = 0; y < c.height; ++y) {
            frame[static_cast<std::size_t>(y * c.width)] = 15;
            frame[static_cast<std::size_t>(y * c.width + c.width - 1)] = 15;
        }
        played_picture played = play_picture(frame, c.columns, c.rows, c.width, c.height);
        ASSERT_TRUE(played.decoded);
        const picture_layout& layout = played.layout;
        EXPECT_EQ(layout.dots_across == c.width && layout.dots_down == c.height, c.exact);
        EXPECT_LE(layout.left + layout.columns, c.columns);
        EXPECT_LE(layout.top + layout.rows, c.rows);
        if (c.exact) {
            int wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    bool ink = frame[static_cast<std::size_t>(y * c.width + x)] != 0;
                    wrong += dot_at(played, x, y) != ink;
                }
            }
            EXPECT_EQ(wrong, 0);
        } else {
            // The outline stays closed: the first and last row and column of
            // dots are all set.
            int across = layout.dots_across;
            int down = layout.dots_down;
            for (int x = 0; x < across; ++x) {
                EXPECT_TRUE(dot_at(played, x, 0) && dot_at(played, x, down - 1)) << x;
            }
            for (int y = 0; y < down; ++y) {
                EXPECT_TRUE(dot_at(played, 0, y) && dot_at(played, across - 1, y)) << y;
            }
            EXPECT_LE(std::abs(across * c.height - down * c.width), std::max(c.width, c.height));
        }
    }
}

TEST(braille_picture, blank_cells_are_spaces_and_each_dot_has_its_own_bit) {
    // One cell's eight pixels set one at a time, at the picture's far corner.
    frame_bytes frame = blank_frame();
    for (int dot = 0; dot < 8; ++dot) {
        SCOPED_TRACE(dot);
        frame.assign(frame.size(), 0);
        int x = 318 + dot % 2;
        int y = 196 + dot / 2;
        frame[static_cast<std::size_t>(y * screen_width + x)] = 15;
        played_picture played = play_picture(frame, 160, 50);
        ASSERT_TRUE(played.decoded);
        EXPECT_EQ(count_dots(played), 1);
        EXPECT_TRUE(dot_at(played, x, y));
        EXPECT_EQ(count_cells_outside(played.grid, 159, 49, 1, 1), 0);
    }
}

TEST(braille_picture, small_terminal_keeps_every_stroke) {
    struct size_case {
        const char* name;
        int columns;
        int rows;
    };
    const size_case sizes[] = {
        {"classic 80x24", 80, 24}, {"one short of exact", 159, 49},
        {"tall", 60, 120},         {"tiny", 20, 5},
        {"one cell", 1, 1},
    };
    enum stroke_kind { one_pixel, row_line, column_line, everything };
    struct stroke_case {
        const char* name;
        stroke_kind kind;
        int x;
        int y;
    };
    const stroke_case strokes[] = {
        {"top-left pixel", one_pixel, 0, 0},       {"bottom-right pixel", one_pixel, 319, 199},
        {"inner pixel", one_pixel, 123, 77},       {"one-pixel row", row_line, 0, 101},
        {"one-pixel column", column_line, 200, 0}, {"whole frame", everything, 0, 0},
    };
    for (const size_case& size : sizes) {
        for (const stroke_case& stroke : strokes) {
            SCOPED_TRACE(std::string(size.name) + ", " + stroke.name);
            frame_bytes frame = blank_frame();
            for (int y = 0; y < screen_height; ++y) {
                for (int x = 0; x < screen_width; ++x) {
                    bool on = stroke.kind == everything ||
                              (stroke.kind == one_pixel && x == stroke.x && y == stroke.y) ||
                              (stroke.kind == row_line && y == stroke.y) ||
                              (stroke.kind == column_line && x == stroke.x);
                    frame[static_cast<std::size_t>(y * screen_width + x)] = on ? 15 : 0;
                }
            }
            played_picture played = play_picture(frame, size.columns, size.rows);
            ASSERT_TRUE(played.decoded);
            const picture_layout& layout = played.layout;
            int across = layout.dots_across;
            int down = layout.dots_down;
            // No dot outside the grid, even in a half-used last cell.
            for (int y = 0; y < 4 * layout.rows; ++y) {
                for (int x = 0; x < 2 * layout.columns; ++x) {
                    if (x >= across || y >= down) {
                        EXPECT_FALSE(dot_at(played, x, y)) << x << ", " << y;
                    }
                }
            }
            switch (stroke.kind) {
            case one_pixel:
                EXPECT_EQ(count_dots(played), 1);
                if (stroke.x == 0) {
                    EXPECT_TRUE(dot_at(played, 0, 0));
                }
                if (stroke.x == 319) {
                    EXPECT_TRUE(dot_at(played, across - 1, down - 1));
                }
                break;
            case row_line:
            case column_line: {
                // One unbroken line of dots from edge to edge.
                bool is_row = stroke.kind == row_line;
                int length = is_row ? across : down;
                int lines_seen = 0;
                for (int at = 0; at < (is_row ? down : across); ++at) {
                    int in_line = 0;
                    for (int along = 0; along < length; ++along) {
                        in_line += is_row ? dot_at(played, along, at) : dot_at(played, at, along);
                    }
                    if (in_line > 0) {
                        EXPECT_EQ(in_line, length);
                        ++lines_seen;
                    }
                }
                EXPECT_EQ(lines_seen, 1);
                EXPECT_EQ(count_dots(played), length);
                break;
            }
            case everything:
                EXPECT_EQ(count_dots(played), across * down);
                break;
            }
        }
    }
}

} // namespace
