// modemsim's command line.
#pragma once

#include <string>
#include <vector>

#include "tools/modemsim/parsers/result_codes.h"
#include "tools/modemsim/parsers/script.h"

namespace modemsim {

struct Options {
    enum Mode { NoMode, Pty, TcpListen, TcpConnect } mode = NoMode;
    std::string host = "127.0.0.1";
    int port = 0;

    bool ring = true;           // --no-ring turns the cadence off
    double ring_every = 6.0;    // seconds between RINGs
    double first_ring = 1.0;    // seconds from line up to the first RING
    int rings = 0;              // how many RINGs in all; 0: no limit
    bool ring_when_dtr = false; // TCP: ring only while DTR is up
    bool caller_id = false;
    std::string caller_number = "5551234";
    std::string caller_name = "MODEM SIMULATOR";

    std::vector<Result> dial_results{Result::Connect}; // one per dial, the last repeating
    double dial_delay = 2.0;    // seconds from ATD or ATA to its result
    long connect_rate = 19200;  // the rate CONNECT reports
    bool remote_echo = false;   // the far end sends back what it gets

    std::vector<Step> script;   // --script FILE and --send TEXT, in order
    bool echo = true;           // start with command echo on (E1), as Hayes modems do
    bool fax = false;           // offer fax class 1 beside data (+FCLASS=1)
    std::string log_path;       // empty: stderr
    double exit_after = 0.0;    // 0: run until a signal (or the peer closes)
};

// What parse_options found: go on, print the help or the version, or a
// mistake (its message in `error`).
enum class Parsed { Run, Help, Version, Mistake };

Parsed parse_options(int argc, char** argv, Options& options, std::string& error);
const char* usage_text();

} // namespace modemsim
