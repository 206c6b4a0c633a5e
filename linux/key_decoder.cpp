#include "linux/key_decoder.h"

#include <cstdlib>

namespace keyboard {

namespace {

const uint8_t ESC = 0x1B;

enum : uint8_t {
    KEY_F1 = 0x3B, KEY_F2 = 0x3C, KEY_F3 = 0x3D, KEY_F4 = 0x3E, KEY_F5 = 0x3F,
    KEY_F6 = 0x40, KEY_F7 = 0x41, KEY_F8 = 0x42, KEY_F9 = 0x43, KEY_F10 = 0x44,
    KEY_F11 = 0x85, KEY_F12 = 0x86,
    KEY_HOME = 0x47, KEY_UP = 0x48, KEY_PGUP = 0x49, KEY_LEFT = 0x4B,
    KEY_RIGHT = 0x4D, KEY_END = 0x4F, KEY_DOWN = 0x50, KEY_PGDN = 0x51,
    KEY_INS = 0x52, KEY_DEL = 0x53,
};

// The final letter of ESC [ x or ESC O x.
uint8_t letter_key(char letter) {
    switch (letter) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': return KEY_F1;
    case 'Q': return KEY_F2;
    case 'R': return KEY_F3;
    case 'S': return KEY_F4;
    default: return 0;
    }
}

// The number of ESC [ n ~.
uint8_t tilde_key(int number) {
    switch (number) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INS;
    case 3: return KEY_DEL;
    case 4: case 8: return KEY_END;
    case 5: return KEY_PGUP;
    case 6: return KEY_PGDN;
    case 11: return KEY_F1;
    case 12: return KEY_F2;
    case 13: return KEY_F3;
    case 14: return KEY_F4;
    case 15: return KEY_F5;
    case 17: return KEY_F6;
    case 18: return KEY_F7;
    case 19: return KEY_F8;
    case 20: return KEY_F9;
    case 21: return KEY_F10;
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    default: return 0;
    }
}

// ESC [ [ A..E: F1..F5 on the Linux console.
uint8_t console_function_key(char letter) {
    return letter >= 'A' && letter <= 'E' ? static_cast<uint8_t>(KEY_F1 + (letter - 'A')) : 0;
}

} // namespace

void KeyDecoder::push(uint8_t code) {
    if (codes_.size() < MAX_CODES) {
        codes_.push_back(code);
    }
}

void KeyDecoder::emit_key(uint8_t scan_code) {
    if (has_room()) {
        codes_.push_back(0);
        codes_.push_back(scan_code);
    }
    pending_.clear();
}

void KeyDecoder::emit_raw() {
    for (char c : pending_) {
        push(static_cast<uint8_t>(c));
    }
    pending_.clear();
}

void KeyDecoder::flush_pending() {
    emit_raw();
}

void KeyDecoder::feed(uint8_t byte) {
    if (pending_.empty()) {
        if (byte == ESC) {
            pending_ += static_cast<char>(byte);
        } else {
            push(byte);
        }
        return;
    }
    if (pending_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            pending_ += static_cast<char>(byte);
            return;
        }
        // ESC and then something else: a lone ESC (or Alt and a key).
        emit_raw();
        feed(byte);
        return;
    }
    pending_ += static_cast<char>(byte);
    finish_sequence();
}

void KeyDecoder::finish_sequence() {
    char last = pending_.back();
    if (pending_[1] == 'O') {
        // ESC O x: one letter.
        uint8_t key = letter_key(last);
        key != 0 ? emit_key(key) : emit_raw();
        return;
    }
    // ESC [ [ x (the Linux console's function keys).
    if (pending_.size() == 3 && last == '[') {
        return;
    }
    if (pending_.size() == 4 && pending_[2] == '[') {
        uint8_t key = console_function_key(last);
        key != 0 ? emit_key(key) : emit_raw();
        return;
    }
    // ESC [ parameters final: parameters are digits and ';', the final
    // byte 0x40..0x7E.
    if ((last >= '0' && last <= '9') || last == ';') {
        if (pending_.size() > 16) {
            emit_raw(); // no terminal sends this: give up on it
        }
        return;
    }
    uint8_t key = 0;
    if (last == '~') {
        key = tilde_key(std::atoi(pending_.c_str() + 2));
    } else if (static_cast<uint8_t>(last) >= 0x40 && static_cast<uint8_t>(last) <= 0x7E) {
        key = letter_key(last);
        // ESC [ P..S alone are no keys; ESC [ 1 ; 2 P is a modified F1.
        if (key >= KEY_F1 && key <= KEY_F4 && pending_.size() == 3) {
            key = 0;
        }
    } else {
        emit_raw();
        return;
    }
    key != 0 ? emit_key(key) : emit_raw();
}

} // namespace keyboard
