// The small script language of --script and --send. One step a line:
//   wait MS             pause this many milliseconds
//   send TEXT           send TEXT (the rest of the line, with backslash
//                       escapes); in data mode it comes from the far end
//   ring                send one RING (an incoming call, as ATA answers)
//   cts on|off          raise or drop CTS (TCP: a nullmodem line-state escape)
//   dsr on|off          likewise DSR
//   dial-result LIST    how the next dials end (as --dial-result)
//   online              wait until a call is up in data mode
//   expect TEXT         wait until the other end has sent TEXT (escapes as
//                       for send); what it sent earlier counts, each byte once
//   remote-hangup       the far end ends the call: NO CARRIER
//   hangup              go away: close the line and exit (what the other end
//                       has not read yet is lost, as when a line drops)
// Blank lines and lines starting with # are ignored; a line may end in
// CR LF as well as LF.
#pragma once

#include <string>
#include <vector>

#include "tools/modemsim/parsers/result_codes.h"

namespace modemsim {

struct Step {
    enum Kind { Wait, Send, Ring, Cts, Dsr, DialResult, Online, Expect, RemoteHangup, Hangup };
    Kind kind = Wait;
    long wait_ms = 0;
    std::string bytes;            // send, expect
    bool on = false;              // cts, dsr
    std::vector<Result> results;  // dial-result
};

// Appends the steps of `text` to `steps`. Returns an empty string, or a
// message naming the first bad line.
std::string parse_script(const std::string& text, std::vector<Step>& steps);

} // namespace modemsim
