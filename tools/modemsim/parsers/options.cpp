#include "tools/modemsim/parsers/options.h"

#include <cmath>
#include <cstdlib>

#include "tools/modemsim/parsers/script_file.h"
#include "tools/modemsim/parsers/text_escapes.h"

namespace modemsim {

namespace {

const double SECONDS_MAX = 86400.0;

// Seconds as a finite number from 0 (or just above, when zero_ok is
// false) to a day: anything else is refused, inf and nan included.
std::string to_seconds(const std::string& name, const std::string& text, bool zero_ok, double& value) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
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
    port = static_cast<int>(value);
    return error;
}

void set_mode(Options& o, const std::string& name, Options::Mode mode, std::string& error) {
    if (o.mode != Options::NoMode) {
        error = name + ": choose only one of --pty, --tcp-listen and --tcp-connect";
    }
    o.mode = mode;
}

std::string host_and_port(Options& o, const std::string& name, const std::string& value) {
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
    if (error.empty()) {
        error = parse_script(text, o.script);
    }
    return error.empty() ? error : "--script " + path + ": " + error;
}

std::string send(Options& o, const std::string& text) {
    Step step;
    step.kind = Step::Send;
    step.bytes = unescape(text);
    o.script.push_back(step);
    return {};
}

// One option: its name, what its value is called (nullptr: it takes
// none), its help, and what it does with the value (returning a mistake
// or nothing).
struct OptionSpec {
    const char* name;
    const char* value;
    const char* help;
    std::string (*take)(Options& o, const std::string& name, const std::string& value);
    Parsed ends = Parsed::Run; // --help and --version end the parsing
};

using O = Options;
const OptionSpec OPTIONS[] = {
    {"--pty", nullptr, "be the modem on a new pseudo-terminal",
     [](O& o, const std::string& n, const std::string&) {
         std::string e;
         set_mode(o, n, O::Pty, e);
         return e;
     }},
    {"--tcp-listen", "PORT", "listen on 127.0.0.1 for one connection (0: any free port)",
     [](O& o, const std::string& n, const std::string& v) {
         std::string e;
         set_mode(o, n, O::TcpListen, e);
         return e.empty() ? to_port(n, v, 0, o.port) : e;
     }},
    {"--tcp-connect", "HOST:PORT", "connect to a listener (DOSBox's nullmodem port)",
     [](O& o, const std::string& n, const std::string& v) {
         std::string e;
         set_mode(o, n, O::TcpConnect, e);
         return e.empty() ? host_and_port(o, n, v) : e;
     }},
    {"--ring-every", "S", "seconds between RINGs (default 6)",
     [](O& o, const std::string& n, const std::string& v) { return to_seconds(n, v, false, o.ring_every); }},
    {"--first-ring", "S", "seconds from line up to the first RING (default 1)",
     [](O& o, const std::string& n, const std::string& v) { return to_seconds(n, v, true, o.first_ring); }},
    {"--rings", "N", "stop ringing after N RINGs (default: no limit)",
     [](O& o, const std::string& n, const std::string& v) {
         long whole = 0;
         std::string e = to_whole(n, v, 0, 1000000, whole);
         o.rings = static_cast<int>(whole);
         return e;
     }},
    {"--no-ring", nullptr, "never ring by itself",
     [](O& o, const std::string&, const std::string&) { return o.ring = false, std::string(); }},
    {"--ring-when-dtr", nullptr, "TCP: ring only while DTR is up",
     [](O& o, const std::string&, const std::string&) { return o.ring_when_dtr = true, std::string(); }},
    {"--caller-id", nullptr, "caller-ID lines between the first and second RING",
     [](O& o, const std::string&, const std::string&) { return o.caller_id = true, std::string(); }},
    {"--caller-number", "N", "the number the caller-ID lines give",
     [](O& o, const std::string&, const std::string& v) { return o.caller_number = v, std::string(); }},
    {"--caller-name", "NAME", "the name the caller-ID lines give",
     [](O& o, const std::string&, const std::string& v) { return o.caller_name = v, std::string(); }},
    {"--dial-result", "LIST",
     "how dials end: connect, busy, no-carrier, no-dialtone,\n"
     "no-answer; a comma list gives one per dial (default connect)",
     [](O& o, const std::string& n, const std::string& v) {
         std::string e = parse_dial_results(v, o.dial_results);
         return e.empty() ? e : n + ": " + e;
     }},
    {"--dial-delay", "S", "seconds from ATD or ATA to its result (default 2)",
     [](O& o, const std::string& n, const std::string& v) { return to_seconds(n, v, true, o.dial_delay); }},
    {"--connect-rate", "N", "the rate CONNECT reports (default 19200)",
     [](O& o, const std::string& n, const std::string& v) { return to_whole(n, v, 1, 10000000, o.connect_rate); }},
    {"--remote-echo", nullptr, "in data mode the far end sends back what it gets",
     [](O& o, const std::string&, const std::string&) { return o.remote_echo = true, std::string(); }},
    {"--script", "FILE", "run a script (see modemsim(1))",
     [](O& o, const std::string&, const std::string& v) { return script(o, v); }},
    {"--send", "TEXT", "send TEXT once the line is up (\\r \\n \\xNN escapes)",
     [](O& o, const std::string&, const std::string& v) { return send(o, v); }},
    {"--no-echo", nullptr, "start with command echo off (as after ATE0)",
     [](O& o, const std::string&, const std::string&) { return o.echo = false, std::string(); }},
    {"--echo", nullptr, "start with command echo on (the default)",
     [](O& o, const std::string&, const std::string&) { return o.echo = true, std::string(); }},
    {"--fax", nullptr, "offer fax class 1 (+FCLASS=?: 0,1)",
     [](O& o, const std::string&, const std::string&) { return o.fax = true, std::string(); }},
    {"--log", "FILE", "log events to FILE instead of stderr",
     [](O& o, const std::string&, const std::string& v) { return o.log_path = v, std::string(); }},
    {"--exit-after", "S", "exit after S seconds",
     [](O& o, const std::string& n, const std::string& v) { return to_seconds(n, v, true, o.exit_after); }},
    {"--version", nullptr, "print the version and exit",
     [](O&, const std::string&, const std::string&) { return std::string(); }, Parsed::Version},
    {"--help", nullptr, "print this summary and exit",
     [](O&, const std::string&, const std::string&) { return std::string(); }, Parsed::Help},
    {"-h", nullptr, nullptr, [](O&, const std::string&, const std::string&) { return std::string(); },
     Parsed::Help},
};

const OptionSpec* find_option(const std::string& name) {
    for (const OptionSpec& spec : OPTIONS) {
        if (name == spec.name) {
            return &spec;
        }
    }
    return nullptr;
}

} // namespace

const char* usage_text() {
    static const std::string text = [] {
        std::string all = "usage: modemsim (--pty | --tcp-listen PORT | --tcp-connect HOST:PORT) [options]\n";
        for (const OptionSpec& spec : OPTIONS) {
            if (spec.help == nullptr) {
                continue; // a second name
            }
            std::string left = std::string(spec.name) + (spec.value ? std::string(" ") + spec.value : "");
            std::string help = spec.help;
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
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_inline = true;
        }
        const OptionSpec* spec = find_option(name);
        if (spec == nullptr) {
            error = "unknown option " + name;
        } else if (spec->value == nullptr && has_inline) {
            error = name + " takes no value";
        } else if (spec->value != nullptr && !has_inline && i + 1 >= argc) {
            error = name + " needs a value";
        } else {
            if (spec->value != nullptr && !has_inline) {
                value = argv[++i];
            }
            error = spec->take(o, name, value);
            if (error.empty() && spec->ends != Parsed::Run) {
                return spec->ends;
            }
        }
    }
    if (error.empty() && o.mode == Options::NoMode) {
        error = "choose --pty, --tcp-listen or --tcp-connect";
    }
    return error.empty() ? Parsed::Run : Parsed::Mistake;
}

} // namespace modemsim
