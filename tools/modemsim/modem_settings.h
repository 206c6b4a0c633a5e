// What AT commands change: the numbered choices (E, V, Q, &D and the ones
// that have nothing to simulate), the dial mode, the service class and
// the S registers. ATZ, &F0 and &F1 put back a factory profile.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "tools/modemsim/parsers/result_codes.h"

namespace modemsim {

// The S registers that mean something here, by number.
enum class SRegister : uint8_t {
    AutoAnswerRings = 0,  // answer after this many rings (0: never)
    RingCount = 1,        // the rings of this call so far
    EscapeChar = 2,       // '+'
    EndOfLine = 3,        // CR
    LineFeed = 4,         // LF
    Backspace = 5,        // BS
    DialToneWait = 6,     // seconds
    CarrierWait = 7,      // seconds
    CommaPause = 8,       // seconds
    CarrierLossDelay = 10, // tenths of a second
    GuardTime = 12,       // fiftieths of a second
};
// In the order &V shows them.
inline constexpr SRegister NAMED_S_REGISTERS[] = {
    SRegister::AutoAnswerRings, SRegister::RingCount,    SRegister::EscapeChar,  SRegister::EndOfLine,
    SRegister::LineFeed,        SRegister::Backspace,    SRegister::DialToneWait, SRegister::CarrierWait,
    SRegister::CommaPause,      SRegister::CarrierLossDelay, SRegister::GuardTime};

// The commands whose number is a setting, in the order &V shows them.
enum class Choice { B, E, L, M, N, Q, V, X, AmpC, AmpD, AmpK, AmpQ, AmpS, AmpY, Count };
inline constexpr const char* CHOICE_NAMES[] = {"B",  "E",  "L",  "M",  "N",  "Q",  "V",
                                               "X",  "&C", "&D", "&K", "&Q", "&S", "&Y"};
static_assert(std::size(CHOICE_NAMES) == static_cast<size_t>(Choice::Count));

class ModemSettings {
public:
    static const int S_COUNT = 100;

    // Factory profile 0 or 1 (1: RTS/CTS flow control, &K3), with command
    // echo on or off.
    ModemSettings(int profile, bool echo);

    int choice(Choice c) const { return choices_[static_cast<size_t>(c)]; }
    void set_choice(Choice c, int value) { choices_[static_cast<size_t>(c)] = value; }
    // The choice a command's name ("E", "&D") sets, if it is one.
    static std::optional<Choice> choice_named(const std::string& name);

    uint8_t s(SRegister r) const { return s_[static_cast<size_t>(r)]; }
    void set_s(SRegister r, uint8_t value) { s_[static_cast<size_t>(r)] = value; }
    // ATSn and ATSn=v reach every register by number.
    uint8_t s_number(int n) const { return s_[static_cast<size_t>(n)]; }
    void set_s_number(int n, uint8_t value) { s_[static_cast<size_t>(n)] = value; }

    bool tone_dial = true; // T (tone) or P (pulse)
    int service_class = 0; // +FCLASS

    bool echo() const { return choice(Choice::E) == 1; }
    bool verbose() const { return choice(Choice::V) == 1; } // words, not digits
    bool quiet() const { return choice(Choice::Q) == 1; }   // no result codes at all
    // &D: 0 ignore DTR, 1 leave data mode, 2 hang up, 3 hang up and reset.
    int dtr_mode() const { return choice(Choice::AmpD); }
    int auto_answer_rings() const { return s(SRegister::AutoAnswerRings); }
    char escape_char() const { return static_cast<char>(s(SRegister::EscapeChar)); }
    char end_of_line() const { return static_cast<char>(s(SRegister::EndOfLine)); }
    char line_feed() const { return static_cast<char>(s(SRegister::LineFeed)); }
    char backspace() const { return static_cast<char>(s(SRegister::Backspace)); }
    // S12 counts fiftieths of a second.
    double guard_seconds() const { return s(SRegister::GuardTime) / 50.0; }

    // A result code as these settings frame it: "\r\nCONNECT 19200\r\n"
    // in words, "16\r" in digits, nothing when quiet.
    std::string result_bytes(Result result, long rate) const;

    // What &V shows: the choices as commands, then the named S registers.
    std::string profile_line() const;
    std::string s_register_line() const;

private:
    std::array<int, static_cast<size_t>(Choice::Count)> choices_{};
    std::array<uint8_t, S_COUNT> s_{};
};

} // namespace modemsim
