#include "tools/modemsim/parsers/at_command.h"

#include <algorithm>
#include <cctype>

namespace modemsim {

namespace {

// The basic and ampersand commands this modem knows and the largest
// number each takes.
struct Known {
    const char* name;
    int max;
};
const Known KNOWN[] = {{"A", 0},  {"B", 1},  {"E", 1},  {"H", 1},  {"I", 7},  {"L", 3},  {"M", 3},
                       {"N", 1},  {"O", 1},  {"P", 0},  {"Q", 1},  {"T", 0},  {"V", 1},  {"X", 4},
                       {"Z", 1},  {"&C", 1}, {"&D", 3}, {"&F", 1}, {"&K", 6}, {"&Q", 6}, {"&S", 1},
                       {"&V", 1}, {"&W", 1}, {"&Y", 1}};

// The extended commands and the forms each takes.
struct KnownExtended {
    const char* name;
    bool parameter; // +NAME=v, +NAME? and +NAME=? (else +NAME and +NAME=?)
};
const KnownExtended EXTENDED[] = {
    {"+FCLASS", true}, {"+GMI", false}, {"+GMM", false}, {"+GMR", false}, {"+GCAP", false}};

const int S_REGISTERS = 100;
const int S_VALUE_MAX = 255;

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads the digits at `i` (none: 0); false when there are more than three.
bool read_number(const std::string& body, size_t& i, int& value) {
    size_t start = i;
    value = 0;
    while (i < body.size() && is_digit(body[i])) {
        if (i - start >= 3) {
            return false;
        }
        value = value * 10 + (body[i++] - '0');
    }
    return true;
}

bool next_is(const std::string& body, size_t& i, char c) {
    if (i < body.size() && body[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// Sn, Sn=v, Sn?
bool parse_s(const std::string& body, size_t& i, AtCommand& c) {
    if (!read_number(body, i, c.number) || c.number >= S_REGISTERS) {
        return false;
    }
    if (next_is(body, i, '=')) {
        c.op = AtCommand::Set;
        return read_number(body, i, c.value) && c.value <= S_VALUE_MAX;
    }
    if (next_is(body, i, '?')) {
        c.op = AtCommand::Query;
    }
    return true;
}

// +NAME, +NAME=v, +NAME?, +NAME=?, and the ";" that may follow.
bool parse_extended(const std::string& body, size_t& i, const AtLimits& limits, AtCommand& c) {
    while (i < body.size() && std::string("=?;").find(body[i]) == std::string::npos) {
        c.name += body[i++];
    }
    const KnownExtended* known = std::find_if(std::begin(EXTENDED), std::end(EXTENDED),
                                              [&](const KnownExtended& k) { return c.name == k.name; });
    if (known == std::end(EXTENDED)) {
        return false;
    }
    if (next_is(body, i, '=')) {
        if (next_is(body, i, '?')) {
            c.op = AtCommand::Test;
        } else {
            c.op = AtCommand::Set;
            if (!known->parameter || !read_number(body, i, c.value)) {
                return false;
            }
            if (std::find(limits.classes.begin(), limits.classes.end(), c.value) == limits.classes.end()) {
                return false; // a class this modem does not offer
            }
        }
    } else if (next_is(body, i, '?')) {
        c.op = AtCommand::Query;
        if (!known->parameter) {
            return false;
        }
    } else if (known->parameter) {
        return false; // a parameter alone asks nothing
    }
    // An extended command ends at the line's end or a semicolon.
    return i == body.size() || next_is(body, i, ';');
}

} // namespace

bool parse_at_commands(const std::string& body, const AtLimits& limits, std::vector<AtCommand>& commands) {
    std::vector<AtCommand> parsed;
    size_t i = 0;
    while (i < body.size()) {
        AtCommand c;
        c.name = body[i++];
        bool ok = true;
        if (c.name == "D") {
            c.dial = body.substr(i); // the dial string runs to the end of the line
            i = body.size();
        } else if (c.name == "S") {
            ok = parse_s(body, i, c);
        } else if (c.name == "+") {
            ok = parse_extended(body, i, limits, c);
        } else {
            if (c.name == "&" && i < body.size()) {
                c.name += body[i++];
            }
            const Known* known = std::find_if(std::begin(KNOWN), std::end(KNOWN),
                                              [&](const Known& k) { return c.name == k.name; });
            ok = known != std::end(KNOWN) && read_number(body, i, c.number) && c.number <= known->max;
        }
        if (!ok) {
            return false;
        }
        parsed.push_back(c);
    }
    commands = parsed;
    return true;
}

} // namespace modemsim
