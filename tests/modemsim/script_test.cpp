// Scripts read into steps: each case is a script's text and its steps
// written back one a line, or the message for its first bad line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/modemsim/parsers/script.h"
#include "tools/modemsim/parsers/text_escapes.h"

namespace {

using modemsim::Step;

// Gives each step a text of its own, so that a whole script can be compared as one string and a
// failure shows the steps in readable form.
std::string written(const Step& s) {
    switch (s.kind) {
    case Step::Wait:
        return "wait " + std::to_string(s.wait_ms);
    case Step::Send:
        // The brackets make blanks at either end visible, and control bytes are written as
        // escapes. An \x41 in the script therefore comes back as A, while \e comes back as \x1B:
        // the case compares the byte, not its spelling.
        return "send [" + modemsim::printable(s.bytes) + "]";
    case Step::Expect:
        return "expect [" + modemsim::printable(s.bytes) + "]";
    case Step::Cts:
    case Step::Dsr:
        return std::string(s.kind == Step::Cts ? "cts " : "dsr ") + (s.on ? "on" : "off");
    case Step::DialResult:
        // Only the number of results is written, so "busy,connect" gives 2 whatever the order.
        return "dial-result " + std::to_string(s.results.size());
    case Step::Ring:
        return "ring";
    case Step::Online:
        return "online";
    case Step::RemoteHangup:
        return "remote-hangup";
    case Step::Hangup:
        return "hangup";
    }
    // Reached only by a kind without a case above; it keeps the function returning a text for such
    // a value.
    return "?";
}

std::string parsed(const std::string& text) {
    std::vector<Step> steps;
    std::string error = modemsim::parse_script(text, steps);
    if (!error.empty()) {
        return error;
    }
    std::string all;
    for (const Step& s : steps) {
        all += written(s) + "\n";
    }
    return all;
}

// The second text is either one written step per line, each with its line end, or the parser's
// message without one.
struct Case {
    const char* text;
    const char* steps;
};

// Waits are in milliseconds and both ends of the range are tried: 0 and 86400000, which is 24
// hours, pass, while -1 and 86400001 are refused. A bare send is a step with no bytes, but a bare
// expect is an error. Messages quote the line without its CR, as "ring twice" shows.
const Case CASES[] = {
    {"", ""},
    {"# a comment\n\n   \nring\n", "ring\n"},
    {"wait 0\nwait 86400000\n", "wait 0\nwait 86400000\n"},
    {"send login: \n", "send [login: ]\n"},              // the text verbatim, its blank kept
    {"send  two\n", "send [ two]\n"},                     // after the one separator
    {"send\n", "send []\n"},
    {"send \\r\\n\\x41\\e\\\\\\q\n", "send [\\r\\nA\\x1B\\\\q]\n"},
    {"expect guest\\r\n", "expect [guest\\r]\n"},
    {"cts on\ndsr off\n", "cts on\ndsr off\n"},
    {"dial-result busy,connect\n", "dial-result 2\n"},
    {"online\r\nremote-hangup\r\nhangup\r\n", "online\nremote-hangup\nhangup\n"}, // CR LF line ends
    {"  ring  \n", "ring\n"},
    {"ring\nwait soon\n", "script line 2: cannot read \"wait soon\""},
    {"wait -1\n", "script line 1: cannot read \"wait -1\""},
    {"wait 86400001\n", "script line 1: cannot read \"wait 86400001\""},
    {"wait\n", "script line 1: cannot read \"wait\""},
    {"expect\n", "script line 1: cannot read \"expect\""},
    {"ring twice\r\n", "script line 1: cannot read \"ring twice\""},
    {"cts maybe\n", "script line 1: cannot read \"cts maybe\""},
    {"dial-result maybe\n", "script line 1: cannot read \"dial-result maybe\": \"maybe\" is not a dial result "
                            "(connect, busy, no-carrier, no-dialtone, no-answer)"},
    {"jump 5\n", "script line 1: cannot read \"jump 5\""},
};

// The script's own text names the case when a check fails.
TEST(ScriptParser, ReadsEachStepOrNamesTheBadLine) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.steps);
    }
}

} // namespace
