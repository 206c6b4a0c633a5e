/*
 * Takes a command line apart from left to right with a single index, which read_number moves past
 * the digits it takes. D swallows the rest of the line, S has its own syntax, and the other
 * letters are looked up in a table that limits their number. The result is built in a local list
 * and handed over only at the end, so an error late in the line leaves the caller's list
 * untouched.
 */
#include "at_command.h"

#include <cctype>
#include <cstring>

namespace modemsim {

namespace {

// The commands this modem knows and the largest number each takes.
struct Known {
    char name;
    int max;
};
// The -1 for A admits only the bare letter, because read_number gives -1 without digits and "A0"
// gives 0, which is above it.
const Known BASIC[] = {{'A', -1}, {'B', 1}, {'E', 1}, {'H', 1}, {'I', 9}, {'L', 3}, {'M', 3},
                       {'O', 1},  {'Q', 1}, {'V', 1}, {'X', 4}, {'Z', 1}};
const Known AMPERSAND[] = {{'C', 1}, {'D', 3}, {'F', 0}, {'K', 6}, {'S', 1}, {'W', 1}};
const int S_REGISTERS = 100;
const int S_VALUE_MAX = 255;

const Known* find(const Known* table, size_t count, char name) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].name == name) {
            return &table[i];
        }
    }
    return nullptr;
}

// Reads the digits at `i`; -1 when there are none, -2 when too many.
int read_number(const std::string& body, size_t& i) {
    size_t start = i;
    long value = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) {
        if (i - start >= 3) {
            return -2;
        }
        value = value * 10 + (body[i++] - '0');
    }
    return i == start ? -1 : static_cast<int>(value);
}

} // namespace

bool parse_at_commands(const std::string& body, std::vector<AtCommand>& commands) {
    std::vector<AtCommand> parsed;
    size_t i = 0;
    while (i < body.size()) {
        AtCommand c;
        c.name = body[i++];
        if (c.name == 'D') {
            c.dial = body.substr(i); // the dial string runs to the end of the line
            parsed.push_back(c);
            break;
        }
        if (c.name == 'S') {
            c.number = read_number(body, i);
            // A bare S gives -1 and is refused, as a register number is required here.
            if (c.number < 0 || c.number >= S_REGISTERS) {
                return false;
            }
            if (i < body.size() && body[i] == '=') {
                ++i;
                c.s_op = AtCommand::SSet;
                c.value = read_number(body, i);
                if (c.value == -1) {
                    c.value = 0; // "S7=" sets 0, as on Hayes modems
                } else if (c.value < 0 || c.value > S_VALUE_MAX) {
                    return false;
                }
            } else if (i < body.size() && body[i] == '?') {
                ++i;
                c.s_op = AtCommand::SQuery;
            }
            parsed.push_back(c);
            continue;
        }
        const Known* known = nullptr;
        if (c.name == '&') {
            if (i == body.size()) {
                return false;
            }
            c.ampersand = true;
            c.name = body[i++];
            known = find(AMPERSAND, std::size(AMPERSAND), c.name);
        } else {
            known = find(BASIC, std::size(BASIC), c.name);
        }
        if (known == nullptr) {
            return false;
        }
        c.number = read_number(body, i);
        // -1, no digits, passes for any known letter; "E2" fails because 2 is above E's 1.
        if (c.number < -1 || c.number > known->max) {
            return false;
        }
        parsed.push_back(c);
    }
    commands = parsed;
    return true;
}

} // namespace modemsim
