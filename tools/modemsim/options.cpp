#include "options.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text_escapes.h"

namespace modemsim {

const char* usage_text() {
    return "usage: modemsim (--pty | --tcp-listen PORT | --tcp-connect HOST:PORT) [options]\n"
           "  --ring-every S     seconds between RINGs (default 6)\n"
           "  --first-ring S     seconds from line up to the first RING (default 1)\n"
           "  --rings N          stop ringing after N RINGs (default: no limit)\n"
           "  --no-ring          never ring by itself\n"
           "  --ring-when-dtr    TCP: ring only while DTR is up\n"
           "  --caller-id        caller-ID lines between the first and second RING\n"
           "  --caller-number N  --caller-name NAME   what the caller-ID lines say\n"
           "  --script FILE      run a script (wait MS, send TEXT, ring, cts on|off,\n"
           "                     dsr on|off, hangup)\n"
           "  --send TEXT        send TEXT once the line is up (\\r \\n \\xNN escapes)\n"
           "  --echo             echo commands (as after ATE1; ATE0 turns it off)\n"
           "  --log FILE         log events to FILE instead of stderr\n"
           "  --exit-after S     exit after S seconds\n";
}

namespace {

bool to_double(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && value >= 0;
}

bool to_int(const std::string& text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    value = static_cast<int>(v);
    return !text.empty() && *end == '\0' && v >= 0 && v <= 65535 * 1000L;
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace

std::string parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool has_inline = false;
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_inline = true;
        }
        auto need_value = [&]() -> bool {
            if (has_inline) {
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            value = argv[++i];
            return true;
        };
        bool ok = true;
        if (name == "--pty") {
            o.mode = Options::Pty;
        } else if (name == "--tcp-listen") {
            o.mode = Options::TcpListen;
            ok = need_value() && to_int(value, o.port) && o.port <= 65535;
        } else if (name == "--tcp-connect") {
            o.mode = Options::TcpConnect;
            ok = need_value();
            size_t colon = value.rfind(':');
            ok = ok && colon != std::string::npos && colon > 0;
            if (ok) {
                o.host = value.substr(0, colon);
                ok = to_int(value.substr(colon + 1), o.port) && o.port > 0 && o.port <= 65535;
            }
        } else if (name == "--ring-every") {
            ok = need_value() && to_double(value, o.ring_every) && o.ring_every > 0;
        } else if (name == "--first-ring") {
            ok = need_value() && to_double(value, o.first_ring);
        } else if (name == "--rings") {
            ok = need_value() && to_int(value, o.rings);
        } else if (name == "--no-ring") {
            o.ring = false;
        } else if (name == "--ring-when-dtr") {
            o.ring_when_dtr = true;
        } else if (name == "--caller-id") {
            o.caller_id = true;
        } else if (name == "--caller-number") {
            ok = need_value();
            o.caller_number = value;
        } else if (name == "--caller-name") {
            ok = need_value();
            o.caller_name = value;
        } else if (name == "--script") {
            std::string text;
            if (!need_value() || !read_file(value, text)) {
                return "cannot read the script " + value;
            }
            std::string error = parse_script(text, o.script);
            if (!error.empty()) {
                return value + ": " + error;
            }
        } else if (name == "--send") {
            ok = need_value();
            Step step;
            step.kind = Step::Send;
            step.bytes = unescape(value);
            o.script.push_back(step);
        } else if (name == "--echo") {
            o.echo = true;
        } else if (name == "--log") {
            ok = need_value();
            o.log_path = value;
        } else if (name == "--exit-after") {
            ok = need_value() && to_double(value, o.exit_after);
        } else if (name == "--help" || name == "-h") {
            return "help";
        } else {
            return "unknown option " + name;
        }
        if (!ok) {
            return "bad or missing value for " + name;
        }
    }
    if (o.mode == Options::NoMode) {
        return "choose --pty, --tcp-listen or --tcp-connect";
    }
    return {};
}

} // namespace modemsim
