/*
 * Turns console key events into a queue of one-byte codes. The pump empties the console's event
 * buffer, translates each key event and appends the result, and the reader then takes codes from
 * the front. The queue and the input handle live in one object set up on first use. Without a
 * console the handle stays null and the queue stays empty.
 */
#include "windows/keyboard.h"

#include <deque>

namespace {

struct ScanCode {
    WORD virtual_key;
    uint8_t scan;
};

// The PC scan codes of the keys without a character.
const ScanCode SCAN_CODES[] = {
    {VK_F1, 0x3B},     {VK_F2, 0x3C},   {VK_F3, 0x3D},   {VK_F4, 0x3E},     {VK_F5, 0x3F},
    {VK_F6, 0x40},     {VK_F7, 0x41},   {VK_F8, 0x42},   {VK_F9, 0x43},     {VK_F10, 0x44},
    {VK_F11, 0x85},    {VK_F12, 0x86},  {VK_HOME, 0x47}, {VK_UP, 0x48},     {VK_PRIOR, 0x49},
    {VK_LEFT, 0x4B},   {VK_RIGHT, 0x4D}, {VK_END, 0x4F}, {VK_DOWN, 0x50},   {VK_NEXT, 0x51},
    {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
};

bool modifier_alone(WORD virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The table comes first, so F11 gives 0x85 whatever scan code the event carries. A result of 0
// means that the key has none, and codes_of() then drops it.
uint8_t scan_code_of(const KEY_EVENT_RECORD& key) {
    for (const ScanCode& s : SCAN_CODES) {
        if (s.virtual_key == key.wVirtualKeyCode) {
            return s.scan;
        }
    }
    if (key.wVirtualScanCode != 0) {
        return static_cast<uint8_t>(key.wVirtualScanCode);
    }
    return static_cast<uint8_t>(MapVirtualKeyA(key.wVirtualKeyCode, MAPVK_VK_TO_VSC));
}

struct Keyboard {
    HANDLE input = nullptr;
    bool asked = false;
    std::deque<uint8_t> codes;
};

Keyboard& state() {
    static Keyboard k;
    if (!k.asked) {
        k.asked = true;
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        // GetConsoleMode fails on a file or pipe, which leaves the handle null.
        if (h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
            k.input = h;
        }
    }
    return k;
}

} // namespace

namespace keyboard {

int codes_of(const KEY_EVENT_RECORD& key, uint8_t codes[2]) {
    if (!key.bKeyDown) {
        return 0;
    }
    uint8_t character = static_cast<uint8_t>(key.uChar.AsciiChar);
    if (character != 0) {
        codes[0] = character;
        return 1;
    }
    if (key.wVirtualKeyCode == VK_ESCAPE) {
        codes[0] = 0x1B; // Wine gives Esc no character
        return 1;
    }
    // Tested before the scan code lookup, since Shift has a scan code too and would otherwise pass
    // for a key.
    if (modifier_alone(key.wVirtualKeyCode)) {
        return 0;
    }
    uint8_t scan = scan_code_of(key);
    if (scan == 0) {
        return 0;
    }
    // Cursor up, for example, gives 0 and then 0x48.
    codes[0] = 0;
    codes[1] = scan;
    return 2;
}

void pump() {
    Keyboard& k = state();
    if (k.input == nullptr) {
        return;
    }
    for (;;) {
        DWORD count = 0;
        // ReadConsoleInputA blocks on an empty buffer, so the count is checked before each read.
        if (!GetNumberOfConsoleInputEvents(k.input, &count) || count == 0) {
            return;
        }
        INPUT_RECORD events[32];
        DWORD read = 0;
        if (!ReadConsoleInputA(k.input, events, count < 32 ? count : 32, &read) || read == 0) {
            return;
        }
        for (DWORD i = 0; i < read; ++i) {
            if (events[i].EventType != KEY_EVENT) {
                continue;
            }
            const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
            uint8_t codes[2];
            int n = keyboard::codes_of(key, codes);
            // A held key may arrive as one event: a repeat count of 3 for cursor up appends six
            // codes. A count of 0 is taken as 1.
            for (WORD repeat = 0; repeat < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++repeat) {
                k.codes.insert(k.codes.end(), codes, codes + n);
            }
        }
    }
}

bool code_waiting() {
    return !state().codes.empty();
}

// A two-code key takes two calls, 0 first. On an empty queue front() is undefined.
uint8_t take_code() {
    Keyboard& k = state();
    uint8_t code = k.codes.front();
    k.codes.pop_front();
    return code;
}

HANDLE wait_handle() {
    return state().input;
}

} // namespace keyboard
