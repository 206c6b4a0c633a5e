/*
 * Fills the choices and S registers with a factory profile and renders them as text: framed result
 * codes and the two lines for &V. The renderers read the current settings on each call, so a
 * changed choice or register shows in the very next result.
 */
#include "tools/modemsim/modem_settings.h"

#include <algorithm>
#include <cstdio>

namespace modemsim {

ModemSettings::ModemSettings(int profile, bool echo) {
    // B0 E1 L2 M1 N1 Q0 V1 X4 &C1 &D2 &K0 (profile 1: &K3) &Q5 &S0 &Y0
    const int FACTORY[] = {0, echo ? 1 : 0, 2, 1, 1, 0, 1, 4, 1, 2, profile == 1 ? 3 : 0, 5, 0, 0};
    // FACTORY is matched to Choice by position. This catches a missing or extra entry, but not two
    // that are swapped.
    static_assert(std::size(FACTORY) == static_cast<size_t>(Choice::Count));
    std::copy(std::begin(FACTORY), std::end(FACTORY), choices_.begin());
    // Registers not set here keep the 0 they are initialised with, so S0 starts with automatic
    // answering off.
    set_s(SRegister::EscapeChar, '+');
    set_s(SRegister::EndOfLine, '\r');
    set_s(SRegister::LineFeed, '\n');
    set_s(SRegister::Backspace, '\b');
    set_s(SRegister::DialToneWait, 2);
    set_s(SRegister::CarrierWait, 50);
    set_s(SRegister::CommaPause, 2);
    set_s(SRegister::CarrierLossDelay, 14);
    set_s(SRegister::GuardTime, 50); // one second
}

std::optional<Choice> ModemSettings::choice_named(const std::string& name) {
    for (size_t i = 0; i < std::size(CHOICE_NAMES); ++i) {
        if (name == CHOICE_NAMES[i]) {
            return static_cast<Choice>(i);
        }
    }
    return std::nullopt;
}

std::string ModemSettings::result_bytes(Result result, long rate) const {
    if (quiet()) {
        return {};
    }
    std::string cr(1, end_of_line());
    if (!verbose()) {
        return std::to_string(result_number(result, rate)) + cr;
    }
    // Digits end with S3 alone, while words have S3 and S4 on both sides.
    std::string crlf = cr + line_feed();
    return crlf + result_words(result, rate) + crlf;
}

std::string ModemSettings::profile_line() const {
    std::string line;
    for (size_t i = 0; i < choices_.size(); ++i) {
        if (static_cast<Choice>(i) == Choice::Q) {
            line += tone_dial ? "T " : "P "; // in letter order, as the choices
        }
        line += CHOICE_NAMES[i] + std::to_string(choices_[i]) + " ";
    }
    return line + "+FCLASS=" + std::to_string(service_class);
}

std::string ModemSettings::s_register_line() const {
    std::string line;
    for (SRegister r : NAMED_S_REGISTERS) {
        char one[16];
        // At most eight characters and the terminator, as in " S02:043", so 16 is enough.
        std::snprintf(one, sizeof one, "%sS%02d:%03d", line.empty() ? "" : " ", static_cast<int>(r), s(r));
        line += one;
    }
    return line;
}

} // namespace modemsim
