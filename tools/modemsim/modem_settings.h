// What AT commands change: echo, result-code form, DTR handling and the S
// registers. ATZ and AT&F put back the start-up values.
#pragma once

#include <array>
#include <cstdint>

namespace modemsim {

struct ModemSettings {
    bool echo = false;    // E: echo command characters
    bool verbose = true;  // V: words (V1) or digits (V0) as result codes
    bool quiet = false;   // Q1: no result codes at all
    int dtr_mode = 2;     // &D: 0 ignore DTR, 1 leave data mode, 2 hang up, 3 hang up and reset
    std::array<uint8_t, 100> s{};

    explicit ModemSettings(bool echo_at_start);

    int auto_answer_rings() const { return s[0]; }
    char escape_char() const { return static_cast<char>(s[2]); }
    char end_of_line() const { return static_cast<char>(s[3]); }
    char line_feed() const { return static_cast<char>(s[4]); }
    char backspace() const { return static_cast<char>(s[5]); }
    // S12 counts fiftieths of a second.
    double guard_seconds() const { return s[12] / 50.0; }
};

inline ModemSettings::ModemSettings(bool echo_at_start) : echo(echo_at_start) {
    s[2] = '+';
    s[3] = '\r';
    s[4] = '\n';
    s[5] = '\b';
    s[6] = 2;   // seconds to wait for a dial tone
    s[7] = 50;  // seconds to wait for carrier
    s[8] = 2;   // seconds a comma pauses
    s[10] = 14; // tenths of a second of lost carrier before hanging up
    s[12] = 50; // escape guard time: one second
}

} // namespace modemsim
