// Which key presses the DOS console read returns, and the code it returns
// first. Keys are named by their USB HID usage, the numbering that SDL's
// scancodes follow, so this needs no SDL.
#pragma once

struct key_modifiers {
    bool shift;
    bool ctrl;
    bool alt;
    bool caps_lock;
    bool num_lock;
};

// The code that the console read returns for this key press: its ASCII code,
// or 0 for a key that sends 0 and a scan code (function and cursor keys, Alt
// with a key). -1 for a key that never reaches the read: the modifiers and
// lock keys alone, Print Screen and Pause (the BIOS acts on those itself), and
// keys that the 102-key AT keyboard lacks.
int dos_key_code(int usb_usage, key_modifiers modifiers);
