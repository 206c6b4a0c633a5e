/*
 * Parses script text into steps, appending one for each line that holds a command. The first word
 * selects how the argument is checked: send takes the rest of the line verbatim through unescape,
 * while the other commands use a trimmed copy. Parsing stops at the first line that fails its
 * check, and the message returned quotes it.
 */
#include "script.h"

#include <cstdlib>
#include <sstream>

#include "text_escapes.h"

namespace modemsim {

namespace {

std::string trim_left(const std::string& s) {
    size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? std::string() : s.substr(i);
}

std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.pop_back();
    }
    return s;
}

// Leaves `on` untouched for other words; the match is exact, so "ON" is refused.
bool parse_on_off(const std::string& word, bool& on) {
    if (word == "on") {
        on = true;
        return true;
    }
    if (word == "off") {
        on = false;
        return true;
    }
    return false;
}

} // namespace

std::string parse_script(const std::string& text, std::vector<Step>& steps) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Skipped lines count too, which keeps the number in a message equal to the line's
        // position in the text.
        ++number;
        std::string line = trim_left(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t space = line.find_first_of(" \t");
        std::string word = line.substr(0, space);
        // The argument of send is kept verbatim (leading blanks of the text
        // after the one separator included); the others are trimmed.
        std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::string arg = trim_right(trim_left(rest));
        Step step;
        bool ok = true;
        if (word == "wait") {
            char* end = nullptr;
            step.wait_ms = std::strtol(arg.c_str(), &end, 10);
            // The whole argument must be a number: "12x" leaves `end` at the x and fails. The
            // empty test is needed because strtol also leaves `end` at the terminator for an empty
            // string.
            ok = !arg.empty() && *end == '\0' && step.wait_ms >= 0;
        } else if (word == "send") {
            step.kind = Step::Send;
            std::string verbatim = rest;
            // Removes just the CR of a CR LF line end; blanks before it belong to the text and are
            // sent.
            if (!verbatim.empty() && verbatim.back() == '\r') {
                verbatim.pop_back();
            }
            step.bytes = unescape(verbatim);
        } else if (word == "ring") {
            step.kind = Step::Ring;
            ok = arg.empty();
        } else if (word == "cts" || word == "dsr") {
            step.kind = word == "cts" ? Step::Cts : Step::Dsr;
            ok = parse_on_off(arg, step.on);
        } else if (word == "hangup") {
            step.kind = Step::Hangup;
            ok = arg.empty();
        } else {
            ok = false;
        }
        if (!ok) {
            return "script line " + std::to_string(number) + ": cannot read \"" + trim_right(raw) + "\"";
        }
        // Appended at once, so an error on a later line leaves the earlier steps in the caller's
        // vector.
        steps.push_back(step);
    }
    return {};
}

} // namespace modemsim
