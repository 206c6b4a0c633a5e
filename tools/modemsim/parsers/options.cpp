/*
 * Parses the command line and writes the help from one table, OPTIONS, so that a new option is a
 * single new row. parse_options() finds the row, settles whether a value is due, and passes it to
 * take_option(), which stores it through a member pointer or calls the row's own function. Those
 * functions and the converters return an empty string for success or a message, and the first
 * message ends the loop. The caller must pass in an empty error, since the loop does not start
 * otherwise.
 */
#include "tools/modemsim/parsers/options.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "tools/modemsim/parsers/script_file.h"
#include "tools/modemsim/parsers/text_escapes.h"

namespace modemsim {

namespace {

// A day in seconds; the message in to_seconds() repeats the number as text and has to change with
// it.
const double SECONDS_MAX = 86400.0;

// Seconds as a finite number from 0 (or just above, when zero_ok is
// false) to a day: anything else is refused, inf and nan included.
std::string to_seconds(const std::string& name, const std::string& text, bool zero_ok, double& value) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // `end` must reach the terminator, so "2.5x" is refused. Empty text also leaves `end` at a
    // terminator and is tested by itself. A nan is neither below 0 nor above the maximum, so only
    // isfinite stops it. `value` is written on success alone.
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
    // strtol answers an overflow with LONG_MAX or LONG_MIN, and both fall outside the ranges
    // passed in here, so they are refused like other numbers out of range.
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
    // The cast loses nothing, as an accepted port is at most 65535 and a refused one leaves
    // `value` at 0.
    port = static_cast<int>(value);
    return error;
}

void set_mode(Options& o, const std::string& name, Options::Mode mode, std::string& error) {
    // A mode may be chosen once; repeating the same one is a mistake too.
    if (o.mode != Options::NoMode) {
        error = name + ": choose only one of --pty, --tcp-listen and --tcp-connect";
    }
    o.mode = mode;
}

std::string host_and_port(Options& o, const std::string& name, const std::string& value) {
    // Splits at the last colon, so a host may contain colons: "::1:5000" is "::1" and 5000. With
    // nothing before the colon the value is refused, and with nothing after it to_port() refuses
    // the empty number.
    size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return name + ": \"" + value + "\" is not HOST:PORT";
    }
    o.host = value.substr(0, colon);
    return to_port(name, value.substr(colon + 1), 1, o.port);
}

std::string script(Options& o, const std::string& path) {
    std::string text;
    std::string error = read_script_file(path, text);
    // A file that could not be read is not parsed, so the message is about the reading.
    if (error.empty()) {
        error = parse_script(text, o.script);
    }
    return error.empty() ? error : "--script " + path + ": " + error;
}

std::string send(Options& o, const std::string& text) {
    Step step;
    step.kind = Step::Send;
    step.bytes = unescape(text);
    // Appended, so repeated --send options keep their order. The empty return is there to fit what
    // `take` functions give back.
    o.script.push_back(step);
    return {};
}

// One option: its name, what its value is called (nullptr: it takes
// none) and its help; then what it sets: a flag, a text, seconds, or
// whatever `take` does with the value (returning a mistake or nothing).
struct KnownOption {
    const char* name;
    // Besides naming the value in the help, this decides whether parse_options() takes an
    // argument: a row that reads a value but leaves this out would be given an empty string.
    const char* value = nullptr;
    const char* help = nullptr; // nullptr: a second name, not in the help
    // A row sets at most one of flag, text, seconds and take, because take_option() acts on the
    // first that is not null and ignores the others.
    bool Options::*flag = nullptr;
    bool flag_to = true;
    std::string Options::*text = nullptr;
    double Options::*seconds = nullptr;
    bool zero_ok = true; // seconds: 0 is allowed
    // A plain function pointer, so the lambdas in the table cannot capture and get everything as
    // parameters.
    std::string (*take)(Options& o, const std::string& name, const std::string& value) = nullptr;
    // Anything but Run makes parse_options() return this value as soon as the option is met.
    Parsed ends = Parsed::Run; // --help and --version end the parsing
};

std::string mode_and(Options& o, const std::string& name, Options::Mode mode,
                     const std::function<std::string()>& then) {
    // `then` runs only if no mode was chosen before, so its message cannot hide that mistake. It
    // is called before this function returns, which keeps the references its lambda captured
    // valid.
    std::string error;
    set_mode(o, name, mode, error);
    return error.empty() ? then() : error;
}

using O = Options;
using S = const std::string&;
// The rows appear in the help in this order. Within a row the initializers must follow the order
// of the fields in KnownOption, and fields left out keep their defaults, such as zero_ok being
// true.
const KnownOption OPTIONS[] = {
    {.name = "--pty", .help = "be the modem on a new pseudo-terminal",
     .take = [](O& o, S n, S) { return mode_and(o, n, O::Pty, [] { return std::string(); }); }},
    {.name = "--tcp-listen", .value = "PORT", .help = "listen on 127.0.0.1 for one connection (0: any free port)",
     .take = [](O& o, S n, S v) { return mode_and(o, n, O::TcpListen, [&] { return to_port(n, v, 0, o.port); }); }},
    {.name = "--tcp-connect", .value = "HOST:PORT", .help = "connect to a listener (DOSBox's nullmodem port)",
     .take = [](O& o, S n, S v) { return mode_and(o, n, O::TcpConnect, [&] { return host_and_port(o, n, v); }); }},
    {.name = "--ring-every", .value = "S", .help = "seconds between RINGs (default 6)",
     .seconds = &O::ring_every, .zero_ok = false},
    {.name = "--first-ring", .value = "S", .help = "seconds from line up to the first RING (default 1)",
     .seconds = &O::first_ring},
    {.name = "--rings", .value = "N", .help = "stop ringing after N RINGs (default: no limit)",
     .take = [](O& o, S n, S v) {
         // Refused text leaves this at 0, which is then stored together with the error. An
         // accepted count is at most 1000000 and fits an int.
         long whole = 0;
         std::string e = to_whole(n, v, 0, 1000000, whole);
         o.rings = static_cast<int>(whole);
         return e;
     }},
    {.name = "--no-ring", .help = "never ring by itself", .flag = &O::ring, .flag_to = false},
    {.name = "--ring-when-dtr", .help = "TCP: ring only while DTR is up", .flag = &O::ring_when_dtr},
    {.name = "--caller-id", .help = "caller-ID lines between the first and second RING", .flag = &O::caller_id},
    {.name = "--caller-number", .value = "N", .help = "the number the caller-ID lines give",
     .text = &O::caller_number},
    {.name = "--caller-name", .value = "NAME", .help = "the name the caller-ID lines give", .text = &O::caller_name},
    {.name = "--dial-result", .value = "LIST",
     .help = "how dials end: connect, busy, no-carrier, no-dialtone,\n"
             "no-answer; a comma list gives one per dial (default connect)",
     .take = [](O& o, S n, S v) {
         std::string e = parse_dial_results(v, o.dial_results);
         // An empty string is passed on as it is, since a prefix would turn success into a
         // mistake.
         return e.empty() ? e : n + ": " + e;
     }},
    {.name = "--dial-delay", .value = "S", .help = "seconds from ATD or ATA to its result (default 2)",
     .seconds = &O::dial_delay},
    {.name = "--connect-rate", .value = "N", .help = "the rate CONNECT reports (default 19200)",
     .take = [](O& o, S n, S v) { return to_whole(n, v, 1, 10000000, o.connect_rate); }},
    {.name = "--remote-echo", .help = "in data mode the far end sends back what it gets", .flag = &O::remote_echo},
    {.name = "--script", .value = "FILE", .help = "run a script (see modemsim(1))",
     .take = [](O& o, S, S v) { return script(o, v); }},
    {.name = "--send", .value = "TEXT", .help = "send TEXT once the line is up (\\r \\n \\xNN escapes)",
     .take = [](O& o, S, S v) { return send(o, v); }},
    {.name = "--no-echo", .help = "start with command echo off (as after ATE0)", .flag = &O::echo, .flag_to = false},
    {.name = "--echo", .help = "start with command echo on (the default)", .flag = &O::echo},
    {.name = "--fax", .help = "offer fax class 1 (+FCLASS=?: 0,1)", .flag = &O::fax},
    {.name = "--log", .value = "FILE", .help = "log events to FILE instead of stderr", .text = &O::log_path},
    {.name = "--exit-after", .value = "S", .help = "exit after S seconds", .seconds = &O::exit_after},
    {.name = "--version", .help = "print the version and exit", .ends = Parsed::Version},
    {.name = "--help", .help = "print this summary and exit", .ends = Parsed::Help},
    {.name = "-h", .ends = Parsed::Help},
};

// Carries out one option found on the command line.
std::string take_option(const KnownOption& known, Options& o, const std::string& name, const std::string& value) {
    // In o.*known.flag the member pointer is read from `known` first and then applied to `o`. A
    // row with none of the four, such as --version, changes nothing and succeeds.
    if (known.flag != nullptr) {
        o.*known.flag = known.flag_to;
    } else if (known.text != nullptr) {
        o.*known.text = value;
    } else if (known.seconds != nullptr) {
        return to_seconds(name, value, known.zero_ok, o.*known.seconds);
    } else if (known.take != nullptr) {
        return known.take(o, name, value);
    }
    return {};
}

const KnownOption* find_option(const std::string& name) {
    // Names must match in full, so "--ring" does not find "--rings". The pointer returned is into
    // the table and stays valid.
    for (const KnownOption& known : OPTIONS) {
        if (name == known.name) {
            return &known;
        }
    }
    return nullptr;
}

} // namespace

const char* usage_text() {
    // Built on the first call and kept, so the pointer returned below stays valid after the
    // function ends.
    static const std::string text = [] {
        std::string all = "usage: modemsim (--pty | --tcp-listen PORT | --tcp-connect HOST:PORT) [options]\n";
        for (const KnownOption& known : OPTIONS) {
            if (known.help == nullptr) {
                continue; // a second name
            }
            // Two blanks, this text and the gap make 21 columns: "--pty" has 5 characters and gets
            // 14 blanks. "--dial-result LIST" has 18, which is too long, so its help starts on the
            // next line.
            std::string left = std::string(known.name) + (known.value ? std::string(" ") + known.value : "");
            std::string help = known.help;
            // The search goes on after the newline just handled; the blanks put in contain none,
            // so the loop ends.
            for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
                help.insert(at + 1, std::string(21, ' ')); // continuation lines under the help
            }
            // The help at column 21, under a long name on a line of its own.
            std::string gap = left.size() < 18 ? std::string(19 - left.size(), ' ') : "\n" + std::string(21, ' ');
            all += "  " + left + gap + help + "\n";
        }
        return all;
    }();
    return text.c_str();
}

Parsed parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc && error.empty(); ++i) {
        std::string name = argv[i];
        std::string value;
        bool has_inline = false;
        // Only the first "=" counts, so a value may hold others. Names with a single dash are
        // looked up whole.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_inline = true;
        }
        // The checks on the name and on the presence of a value come before take_option(), so an
        // option refused by them leaves `o` as it was.
        const KnownOption* known = find_option(name);
        if (known == nullptr) {
            error = "unknown option " + name;
        } else if (known->value == nullptr && has_inline) {
            error = name + " takes no value";
        } else if (known->value != nullptr && !has_inline && i + 1 >= argc) {
            error = name + " needs a value";
        } else {
            if (known->value != nullptr && !has_inline) {
                // Steps over the value so that the loop does not take it for an option, even if it
                // begins with "--".
                value = argv[++i];
            }
            error = take_option(*known, o, name, value);
            // Help and version end the parsing here, before the later arguments and the test for a
            // mode.
            if (error.empty() && known->ends != Parsed::Run) {
                return known->ends;
            }
        }
    }
    // Run is returned only with a mode chosen; an earlier mistake keeps its own message.
    if (error.empty() && o.mode == Options::NoMode) {
        error = "choose --pty, --tcp-listen or --tcp-connect";
    }
    return error.empty() ? Parsed::Run : Parsed::Mistake;
}

} // namespace modemsim
