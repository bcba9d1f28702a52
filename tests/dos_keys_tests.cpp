#include <gtest/gtest.h>

#include "textgfx/display/dos_keys.h"

namespace {

// USB HID usages, as a keyboard reports its keys.
enum usage : int {
    usage_none = 0x00,
    usage_a = 0x04,
    usage_c = 0x06,
    usage_x = 0x1b,
    usage_z = 0x1d,
    usage_1 = 0x1e,
    usage_0 = 0x27,
    usage_enter = 0x28,
    usage_escape = 0x29,
    usage_space = 0x2c,
    usage_left_bracket = 0x2f,
    usage_slash = 0x38,
    usage_caps_lock = 0x39,
    usage_f1 = 0x3a,
    usage_f12 = 0x45,
    usage_print_screen = 0x46,
    usage_scroll_lock = 0x47,
    usage_pause = 0x48,
    usage_up = 0x52,
    usage_num_lock = 0x53,
    usage_keypad_plus = 0x57,
    usage_keypad_1 = 0x59,
    usage_keypad_period = 0x63,
    usage_non_us_backslash = 0x64,
    usage_application = 0x65,
    usage_f13 = 0x68,
    usage_left_ctrl = 0xe0,
    usage_left_shift = 0xe1,
    usage_left_alt = 0xe2,
    usage_left_gui = 0xe3,
    usage_right_alt = 0xe6,
    usage_right_gui = 0xe7,
};

constexpr key_modifiers no_mods = {false, false, false, false, false};
constexpr key_modifiers shift = {true, false, false, false, false};
constexpr key_modifiers ctrl = {false, true, false, false, false};
constexpr key_modifiers alt = {false, false, true, false, false};
constexpr key_modifiers caps = {false, false, false, true, false};
constexpr key_modifiers caps_shift = {true, false, false, true, false};
constexpr key_modifiers num = {false, false, false, false, true};
constexpr key_modifiers num_shift = {true, false, false, false, true};

struct key_case {
    const char* name;
    int usage;
    key_modifiers modifiers;
    int expected;
};

} // namespace

TEST(dos_keys, keys_give_the_code_of_the_console_read) {
    const key_case cases[] = {
        {"a", usage_a, no_mods, 'a'},
        {"z", usage_z, no_mods, 'z'},
        {"shift a", usage_a, shift, 'A'},
        {"caps a", usage_a, caps, 'A'},
        {"caps shift a", usage_a, caps_shift, 'a'},
        {"ctrl a", usage_a, ctrl, 1},
        {"ctrl c is a key, not a break", usage_c, ctrl, 3},
        {"alt x is extended", usage_x, alt, 0},
        {"1", usage_1, no_mods, '1'},
        {"0", usage_0, no_mods, '0'},
        {"shift 1", usage_1, shift, '!'},
        {"enter", usage_enter, no_mods, '\r'},
        {"escape", usage_escape, no_mods, 27},
        {"space", usage_space, no_mods, ' '},
        {"ctrl [", usage_left_bracket, ctrl, 27},
        {"slash", usage_slash, no_mods, '/'},
        {"shift slash", usage_slash, shift, '?'},
        {"caps leaves slash", usage_slash, caps, '/'},
        {"f1 is extended", usage_f1, no_mods, 0},
        {"f12 is extended", usage_f12, no_mods, 0},
        {"up is extended", usage_up, no_mods, 0},
        {"keypad 1 with num lock", usage_keypad_1, num, '1'},
        {"keypad 1 without num lock is end", usage_keypad_1, no_mods, 0},
        {"shift turns num lock off", usage_keypad_1, num_shift, 0},
        {"keypad period", usage_keypad_period, num, '.'},
        {"keypad plus without num lock", usage_keypad_plus, no_mods, '+'},
        {"102nd key", usage_non_us_backslash, no_mods, '\\'},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos_key_code(c.usage, c.modifiers), c.expected);
    }
}

TEST(dos_keys, modifiers_locks_and_foreign_keys_never_reach_the_read) {
    const key_case cases[] = {
        {"left shift", usage_left_shift, shift, -1},
        {"left ctrl", usage_left_ctrl, ctrl, -1},
        {"left alt", usage_left_alt, alt, -1},
        {"right alt", usage_right_alt, alt, -1},
        {"left gui", usage_left_gui, no_mods, -1},
        {"right gui", usage_right_gui, no_mods, -1},
        {"caps lock", usage_caps_lock, no_mods, -1},
        {"num lock", usage_num_lock, num, -1},
        {"scroll lock", usage_scroll_lock, no_mods, -1},
        {"print screen", usage_print_screen, no_mods, -1},
        {"pause", usage_pause, no_mods, -1},
        {"application", usage_application, no_mods, -1},
        {"f13", usage_f13, no_mods, -1},
        {"unknown", usage_none, no_mods, -1},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos_key_code(c.usage, c.modifiers), c.expected);
    }
}
