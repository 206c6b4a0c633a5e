// Turns the bytes a terminal sends into the codes a PC keyboard gives:
// a key with a character of its own is that byte; a cursor or function
// key, which a terminal sends as an escape sequence, becomes 0 and the
// key's PC scan code:
//   Up 0x48  Down 0x50  Left 0x4B  Right 0x4D  Home 0x47  End 0x4F
//   PgUp 0x49  PgDn 0x51  Ins 0x52  Del 0x53  F1..F10 0x3B..0x44
//   F11 0x85  F12 0x86
// for ESC [ A..D, ESC O A..D, ESC [ H/F, ESC O H/F, ESC O P..S, ESC [ [ A..E
// (the Linux console's F1-F5) and ESC [ n ~ (modifiers as in ESC [ 1 ; 5 A
// are ignored). A sequence it does not know is passed on byte for byte.
// A lone ESC is 0x1B: the caller says when no more bytes followed it
// (flush_pending).
//
// Like a PC's keyboard buffer it holds a bounded number of codes
// (MAX_CODES): keys typed while it is full are dropped, whole (never one
// code of a two-code key), so a flood of keys costs no memory.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace keyboard {

class KeyDecoder {
public:
    static constexpr size_t MAX_CODES = 32;

    void feed(uint8_t byte);
    // Whether another key would be kept.
    bool has_room() const { return codes_.size() + 2 <= MAX_CODES; }
    // Nothing more came after an incomplete sequence: pass its bytes on.
    void flush_pending();
    bool pending() const { return !pending_.empty(); }
    std::deque<uint8_t>& codes() { return codes_; }

private:
    void finish_sequence();
    void emit_key(uint8_t scan_code);
    void emit_raw();
    void push(uint8_t code);

    std::string pending_;
    std::deque<uint8_t> codes_;
};

} // namespace keyboard
