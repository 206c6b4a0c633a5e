/*
 * Reads a script line by line and appends one Step for each line that is neither blank nor a
 * comment. The first word picks the branch that checks the argument and fills the step; unescape
 * decodes texts, and parse_dial_results reads dial outcomes. Each branch leaves its verdict in
 * `ok`, and a single exit below them turns a failure into a message.
 */
#include "tools/modemsim/parsers/script.h"

#include <cstdlib>
#include <sstream>

#include "tools/modemsim/parsers/text_escapes.h"

namespace modemsim {

namespace {

std::string trim_left(const std::string& s) {
    size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? std::string() : s.substr(i);
}

std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.pop_back();
    }
    return s;
}

bool parse_on_off(const std::string& word, bool& on) {
    if (word == "on" || word == "off") {
        on = word == "on";
        return true;
    }
    return false;
}

// The steps that take no argument.
const struct {
    const char* word;
    Step::Kind kind;
} BARE_STEPS[] = {{"ring", Step::Ring},
                  {"online", Step::Online},
                  {"remote-hangup", Step::RemoteHangup},
                  {"hangup", Step::Hangup}};

} // namespace

std::string parse_script(const std::string& text, std::vector<Step>& steps) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line's place in
        // the whole text.
        ++number;
        // Must come before the line is split: send and expect keep their text verbatim, and the CR
        // would become part of it.
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back(); // a CR LF line end
        }
        std::string line = trim_left(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t space = line.find_first_of(" \t");
        std::string word = line.substr(0, space);
        // The argument of send and expect is kept verbatim (leading blanks
        // of the text after the one separator included); the others are
        // trimmed.
        std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::string arg = trim_right(trim_left(rest));
        Step step;
        bool ok = true;
        std::string why;
        if (word == "wait") {
            char* end = nullptr;
            step.wait_ms = std::strtol(arg.c_str(), &end, 10);
            // "250" is read to its end and passes; "5s" stops at the s and fails. An empty
            // argument also ends at the terminator, hence its own test. The upper limit is 24
            // hours in milliseconds, and it also stops overflow, where strtol returns LONG_MAX.
            ok = !arg.empty() && *end == '\0' && step.wait_ms >= 0 && step.wait_ms <= 86400000L;
        } else if (word == "send" || word == "expect") {
            step.kind = word == "send" ? Step::Send : Step::Expect;
            step.bytes = unescape(rest);
            // A send may be empty, but an expect needs at least one byte to wait for.
            ok = step.kind == Step::Send || !step.bytes.empty();
        } else if (word == "cts" || word == "dsr") {
            step.kind = word == "cts" ? Step::Cts : Step::Dsr;
            ok = parse_on_off(arg, step.on);
        } else if (word == "dial-result") {
            step.kind = Step::DialResult;
            why = parse_dial_results(arg, step.results);
            ok = why.empty();
        } else {
            ok = false;
            for (const auto& bare : BARE_STEPS) {
                if (word == bare.word) {
                    step.kind = bare.kind;
                    ok = arg.empty();
                }
            }
        }
        if (!ok) {
            return "script line " + std::to_string(number) + ": cannot read \"" + trim_right(raw) + "\"" +
                   (why.empty() ? "" : ": " + why);
        }
        // Steps from the lines before a bad one stay in `steps` when an error is returned.
        steps.push_back(step);
    }
    return {};
}

} // namespace modemsim
