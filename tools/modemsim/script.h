// The small script language of --script and --send. One step a line:
//   wait MS        pause this many milliseconds
//   send TEXT      send TEXT (the rest of the line, with backslash escapes)
//   ring           send one CR LF RING CR LF
//   cts on|off     raise or drop CTS (TCP: a nullmodem line-state escape)
//   dsr on|off     likewise DSR
//   hangup         go away: close the line and exit (what the other end
//                  has not read yet is lost, as when a line drops)
// Blank lines and lines starting with # are ignored.
#pragma once

#include <string>
#include <vector>

namespace modemsim {

struct Step {
    enum Kind { Wait, Send, Ring, Cts, Dsr, Hangup };
    Kind kind = Wait;
    long wait_ms = 0;
    std::string bytes;
    bool on = false;
};

// Appends the steps of `text` to `steps`. Returns an empty string, or a
// message naming the first bad line.
std::string parse_script(const std::string& text, std::vector<Step>& steps);

} // namespace modemsim
