// One AT command line taken apart: "ATE0V1S0=2&D2+FCLASS=0" is E0, V1,
// S0=2, &D2 and +FCLASS=0; "ATE0DT5551234" is E0 and D with "T5551234".
// The modem carries them out in order.
#pragma once

#include <string>
#include <vector>

namespace modemsim {

struct AtCommand {
    // The command's name as the modem knows it: "E", "&D", "S", "+FCLASS".
    std::string name;
    // A basic command's number (a missing one counts as 0), or the
    // register of S.
    int number = 0;
    // S and extended commands: Sn or +NAME alone, Sn=v or +NAME=v, Sn? or
    // +NAME?, and +NAME=? (which values it takes).
    enum Op { Do, Set, Query, Test } op = Do;
    int value = 0;    // the v of Sn=v and +NAME=v
    std::string dial; // D: the rest of the line (number and modifiers)
};

// What a line may ask beyond the fixed ranges: the +FCLASS values offered.
struct AtLimits {
    std::vector<int> classes{0};
};

// `body` is what follows "AT", upper case, blanks removed. Returns false
// (and nothing in `commands`) when a command is unknown or its number is
// out of range: the modem then answers ERROR and changes nothing.
bool parse_at_commands(const std::string& body, const AtLimits& limits, std::vector<AtCommand>& commands);

} // namespace modemsim
