// One AT command line taken apart: "ATE0V1S0=2DT5551234" is E0, V1,
// S0=2 and D with "T5551234". The modem carries them out in order.
#pragma once

#include <string>
#include <vector>

namespace modemsim {

struct AtCommand {
    char name = 0;     // the letter: 'D', 'E', ... ('F' with ampersand for &F)
    bool ampersand = false;
    int number = -1;   // the digits after the letter; -1 when there are none
    enum SOp { SSelect, SSet, SQuery } s_op = SSelect; // S: Sn, Sn=v or Sn?
    int value = 0;     // S: the v of Sn=v
    std::string dial;  // D: the rest of the line (number and modifiers)
};

// `body` is what follows "AT", upper case, blanks removed. Returns false
// (and nothing in `commands`) when a command is unknown or its number is
// out of range: the modem then answers ERROR and changes nothing.
bool parse_at_commands(const std::string& body, std::vector<AtCommand>& commands);

} // namespace modemsim
