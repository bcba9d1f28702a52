// The BIOS keyboard handler turns each key press of the AT keyboard into a
// character and a scan code, and the console read hands out the character (or
// 0 and then the scan code). The layout is the US one that the BIOS built in.
#include "textgfx/display/dos_keys.h"

namespace {

// USB HID usages of the keys that matter here.
constexpr int usage_a = 0x04;
constexpr int usage_z = 0x1d;
constexpr int usage_1 = 0x1e;
constexpr int usage_slash = 0x38;
constexpr int usage_caps_lock = 0x39;
constexpr int usage_print_screen = 0x46;
constexpr int usage_scroll_lock = 0x47;
constexpr int usage_pause = 0x48;
constexpr int usage_num_lock = 0x53;
constexpr int usage_keypad_slash = 0x54;
constexpr int usage_keypad_period = 0x63;
constexpr int usage_non_us_backslash = 0x64;
constexpr int usage_keypad_1 = 0x59;

// The main block from 1 to /, plain and shifted; 0 marks a key whose
// character does not change with Shift (Enter, Escape, Backspace, Tab, Space).
constexpr char main_plain[] = "1234567890\r\x1b\b\t -=[]\\#;'`,./";
constexpr char main_shifted[] = "!@#$%^&*()\r\x1b\b\t _+{}|~:\"~<>?";

// The keypad from / to ., with Num Lock on, and which of them keep their
// character with Num Lock off (the operators and Enter).
constexpr char keypad_digits[] = "/*-+\r1234567890.";

int control_code(char c) {
    // The control codes that the BIOS gives Ctrl with a key of the main
    // block; the other keys come out as 0, an extended key.
    switch (c) {
    case ' ':
        return ' ';
    case '[':
        return 0x1b;
    case '\\':
        return 0x1c;
    case ']':
        return 0x1d;
    case '-':
        return 0x1f;
    case '\r':
        return '\n';
    case '\b':
        return 0x7f;
    case '\x1b':
        return 0x1b;
    default:
        return 0;
    }
}

int letter_code(int usage, key_modifiers modifiers) {
    int offset = usage - usage_a;
    if (modifiers.alt) {
        return 0;
    }
    if (modifiers.ctrl) {
        return 1 + offset;
    }
    bool upper = modifiers.shift != modifiers.caps_lock;
    return (upper ? 'A' : 'a') + offset;
}

int main_block_code(int usage, key_modifiers modifiers) {
    int offset = usage - usage_1;
    if (modifiers.alt) {
        return 0;
    }
    char plain = main_plain[offset];
    if (modifiers.ctrl) {
        return control_code(plain);
    }
    return static_cast<unsigned char>(modifiers.shift ? main_shifted[offset] : plain);
}

int keypad_code(int usage, key_modifiers modifiers) {
    int offset = usage - usage_keypad_slash;
    bool is_operator = usage < usage_keypad_1;
    // Shift inverts Num Lock for the digit keys, as on the PC.
    bool digits = modifiers.num_lock != modifiers.shift;
    if (modifiers.alt || modifiers.ctrl || (!is_operator && !digits)) {
        return 0;
    }
    return keypad_digits[offset];
}

} // namespace

int dos_key_code(int usb_usage, key_modifiers modifiers) {
    if (usb_usage >= usage_a && usb_usage <= usage_z) {
        return letter_code(usb_usage, modifiers);
    }
    if (usb_usage >= usage_1 && usb_usage <= usage_slash) {
        return main_block_code(usb_usage, modifiers);
    }
    if (usb_usage >= usage_keypad_slash && usb_usage <= usage_keypad_period) {
        return keypad_code(usb_usage, modifiers);
    }
    if (usb_usage == usage_non_us_backslash) {
        if (modifiers.alt || modifiers.ctrl) {
            return 0;
        }
        return modifiers.shift ? '|' : '\\';
    }
    switch (usb_usage) {
    case usage_caps_lock:
    case usage_print_screen:
    case usage_scroll_lock:
    case usage_pause:
    case usage_num_lock:
        return -1;
    default:
        break;
    }
    // F1 to F12 and the cursor block send 0 and a scan code.
    if (usb_usage > usage_caps_lock && usb_usage < usage_keypad_slash) {
        return 0;
    }
    // Shift, Ctrl, Alt, the GUI keys and everything the AT keyboard did not
    // have.
    return -1;
}
