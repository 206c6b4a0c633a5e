/*
 * Turns the command line into Options and tells the caller whether to run, print something or
 * report a mistake. The converters return an empty string for success and a message otherwise, and
 * the parsing loop stops at the first message. Options are applied to the caller's object as they
 * are met, so a later one overwrites an earlier one, and after a mistake the object may be partly
 * filled. The caller must pass in an empty error, since the loop does not start otherwise.
 */
#include "options.h"

#include <cmath>
#include <cstdlib>

#include "script_file.h"
#include "text_escapes.h"

namespace modemsim {

const char* usage_text() {
    // This text is kept by hand apart from the chain of names in parse_options(), so a new option
    // or a changed default needs an edit here too.
    return "usage: modemsim (--pty | --tcp-listen PORT | --tcp-connect HOST:PORT) [options]\n"
           "  --ring-every S     seconds between RINGs (default 6)\n"
           "  --first-ring S     seconds from line up to the first RING (default 1)\n"
           "  --rings N          stop ringing after N RINGs (default: no limit)\n"
           "  --no-ring          never ring by itself\n"
           "  --ring-when-dtr    TCP: ring only while DTR is up\n"
           "  --caller-id        caller-ID lines between the first and second RING\n"
           "  --caller-number N  --caller-name NAME   what the caller-ID lines say\n"
           "  --dial-result LIST how dials end: connect, busy, no-carrier, no-dialtone,\n"
           "                     no-answer; a comma list gives one per dial (default connect)\n"
           "  --dial-delay S     seconds from ATD or ATA to its result (default 2)\n"
           "  --connect-rate N   the rate CONNECT reports (default 19200)\n"
           "  --remote-echo      in data mode the far end sends back what it gets\n"
           "  --script FILE      run a script (see modemsim(1))\n"
           "  --send TEXT        send TEXT once the line is up (\\r \\n \\xNN escapes)\n"
           "  --no-echo          start with command echo off (as after ATE0)\n"
           "  --echo             start with command echo on (the default)\n"
           "  --fax              offer fax class 1 (+FCLASS=?: 0,1)\n"
           "  --log FILE         log events to FILE instead of stderr\n"
           "  --exit-after S     exit after S seconds\n"
           "  --version          print the version and exit\n";
}

namespace {

// One day, 24 * 60 * 60. The message in to_seconds() spells the number out, so change both
// together.
const double SECONDS_MAX = 86400.0;

// Seconds as a finite number from 0 (or just above, when zero_ok is
// false) to a day: anything else is refused, inf and nan included.
std::string to_seconds(const std::string& name, const std::string& text, bool zero_ok, double& value) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "5s" leaves `end` at the "s" and is
    // refused. Empty text needs its own test because `end` then points at the terminator, as after
    // a good number. A nan would pass both range comparisons, hence isfinite. On refusal `value`
    // is left untouched.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > SECONDS_MAX || (!zero_ok && v == 0)) {
        return name + ": \"" + text + "\" is not a number of seconds (" + (zero_ok ? "0" : "more than 0") +
               " to 86400)";
    }
    value = v;
    return {};
}

std::string to_whole(const std::string& name, const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // A number too big for long comes back as LONG_MAX or LONG_MIN, which lies outside the ranges
    // the callers pass, so errno need not be read. Base 10 makes "010" ten and refuses "0x10" at
    // the "x".
    if (text.empty() || *end != '\0' || v < low || v > high) {
        return name + ": \"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
               std::to_string(high);
    }
    value = v;
    return {};
}

std::string to_port(const std::string& name, const std::string& text, long low, int& port) {
    long value = 0;
    std::string error = to_whole(name, text, low, 65535, value);
    // to_whole() leaves `value` at 0 when it refuses the text, so the port becomes 0 along with
    // the error.
    port = static_cast<int>(value);
    return error;
}

} // namespace

Parsed parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc && error.empty(); ++i) {
        std::string name = argv[i];
        std::string value;
        bool has_inline = false;
        // The first "=" splits, so "--send=a=b" gives the value "a=b". A single-dash argument is
        // not split, which makes "-h=1" an unknown option.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_inline = true;
        }
        // An option that takes no value refuses one given with "=".
        auto flag = [&](bool& target) {
            if (has_inline) {
                error = name + " takes no value";
            }
            target = true;
        };
        // Moves `i` past a separate value so that the loop does not read it as an option. The next
        // argument is taken whatever it looks like: "--log --echo" logs to a file named "--echo".
        // "--log=" counts as having a value, an empty one.
        auto need_value = [&]() -> bool {
            if (!has_inline) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            return true;
        };
        auto set_mode = [&](Options::Mode mode) {
            // Even the same mode twice is a mistake, as only NoMode may come before. The callers
            // that read a value test `error` first, so that a port message does not replace this
            // one.
            if (o.mode != Options::NoMode) {
                error = name + ": choose only one of --pty, --tcp-listen and --tcp-connect";
            }
            o.mode = mode;
        };
        // A target for flag() where only its check for "=" is wanted.
        bool unused = false;
        long whole = 0;
        if (name == "--pty") {
            set_mode(Options::Pty);
            flag(unused);
        } else if (name == "--tcp-listen") {
            set_mode(Options::TcpListen);
            if (error.empty() && need_value()) {
                error = to_port(name, value, 0, o.port);
            }
        } else if (name == "--tcp-connect") {
            set_mode(Options::TcpConnect);
            if (error.empty() && need_value()) {
                // The last colon splits, so "::1:5000" gives the host "::1" and port 5000. An
                // empty host is refused here, an empty port by to_port().
                size_t colon = value.rfind(':');
                if (colon == std::string::npos || colon == 0) {
                    error = name + ": \"" + value + "\" is not HOST:PORT";
                } else {
                    o.host = value.substr(0, colon);
                    error = to_port(name, value.substr(colon + 1), 1, o.port);
                }
            }
        } else if (name == "--ring-every") {
            if (need_value()) error = to_seconds(name, value, false, o.ring_every);
        } else if (name == "--first-ring") {
            if (need_value()) error = to_seconds(name, value, true, o.first_ring);
        } else if (name == "--rings") {
            if (need_value()) error = to_whole(name, value, 0, 1000000, whole);
            // `whole` is still 0 if the number was refused; the loop then ends on the error.
            o.rings = static_cast<int>(whole);
        } else if (name == "--no-ring") {
            flag(unused);
            // flag() can only set true, so the false is stored here.
            o.ring = false;
        } else if (name == "--ring-when-dtr") {
            flag(o.ring_when_dtr);
        } else if (name == "--caller-id") {
            flag(o.caller_id);
        } else if (name == "--caller-number") {
            if (need_value()) o.caller_number = value;
        } else if (name == "--caller-name") {
            if (need_value()) o.caller_name = value;
        } else if (name == "--dial-result") {
            if (need_value()) {
                error = parse_dial_results(value, o.dial_results);
                // The prefix goes only on a real message, because an empty string has to stay
                // empty to mean success.
                error = error.empty() ? error : name + ": " + error;
            }
        } else if (name == "--dial-delay") {
            if (need_value()) error = to_seconds(name, value, true, o.dial_delay);
        } else if (name == "--connect-rate") {
            if (need_value()) error = to_whole(name, value, 1, 10000000, o.connect_rate);
        } else if (name == "--remote-echo") {
            flag(o.remote_echo);
        } else if (name == "--script") {
            std::string text;
            if (need_value()) {
                error = read_script_file(value, text);
            }
            if (error.empty()) {
                // Parsed only once the file has been read, so that a read error is kept.
                error = parse_script(text, o.script);
            }
            if (!error.empty()) {
                error = "--script " + value + ": " + error;
            }
        } else if (name == "--send") {
            if (need_value()) {
                // Each --send adds one step at the end of the script, so several are kept in
                // command-line order.
                Step step;
                step.kind = Step::Send;
                step.bytes = unescape(value);
                o.script.push_back(step);
            }
        } else if (name == "--echo" || name == "--no-echo") {
            flag(unused);
            o.echo = name == "--echo";
        } else if (name == "--fax") {
            flag(o.fax);
        } else if (name == "--log") {
            if (need_value()) o.log_path = value;
        } else if (name == "--exit-after") {
            if (need_value()) error = to_seconds(name, value, true, o.exit_after);
        } else if (name == "--help" || name == "-h") {
            flag(unused);
            // Returns at once: later arguments are not looked at and no mode is needed, so
            // "--help" works alone.
            if (error.empty()) return Parsed::Help;
        } else if (name == "--version") {
            flag(unused);
            if (error.empty()) return Parsed::Version;
        } else {
            error = "unknown option " + name;
        }
    }
    // Tested only without an earlier error, which would otherwise be replaced.
    if (error.empty() && o.mode == Options::NoMode) {
        error = "choose --pty, --tcp-listen or --tcp-connect";
    }
    return error.empty() ? Parsed::Run : Parsed::Mistake;
}

} // namespace modemsim
