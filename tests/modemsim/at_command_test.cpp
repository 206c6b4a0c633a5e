// AT command lines taken apart: each case is the line after "AT" (upper
// case, blanks removed, as the modem hands it over) and the commands
// found, written back one by one, or ERROR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/modemsim/parsers/at_command.h"

namespace {

using modemsim::AtCommand;

std::string written(const AtCommand& c) {
    if (c.name == "D") {
        return "D(" + c.dial + ")";
    }
    bool extended = c.name[0] == '+';
    std::string text = c.name + (extended ? "" : std::to_string(c.number));
    switch (c.op) {
    case AtCommand::Do:
        return text;
    case AtCommand::Set:
        return text + "=" + std::to_string(c.value);
    case AtCommand::Query:
        return text + "?";
    case AtCommand::Test:
        return text + "=?";
    }
    return text;
}

std::string parsed(const std::string& body, const modemsim::AtLimits& limits = {}) {
    std::vector<AtCommand> commands{AtCommand{}}; // left alone on ERROR
    if (!modemsim::parse_at_commands(body, limits, commands)) {
        return commands.size() == 1 && commands[0].name.empty() ? "ERROR" : "ERROR, and commands changed";
    }
    std::string text;
    for (const AtCommand& c : commands) {
        text += (text.empty() ? "" : " ") + written(c);
    }
    return text;
}

struct Case {
    const char* body;
    const char* commands;
};

const Case CASES[] = {
    {"", ""},
    {"Z", "Z0"},
    {"E0V1Q0X4L2M1", "E0 V1 Q0 X4 L2 M1"},
    {"Q0V1E1S0=0&C1&D2+FCLASS=0", "Q0 V1 E1 S0=0 &C1 &D2 +FCLASS=0"}, // wvdial's Init2
    {"&F1TPN0&Y0&Q5&W&V1", "&F1 T0 P0 N0 &Y0 &Q5 &W0 &V1"},
    {"I0I7", "I0 I7"},
    {"S7=45S7?S7", "S7=45 S7? S7"},
    {"S=5", "S0=5"},          // a missing number is 0
    {"S7=", "S7=0"},
    {"S99=255", "S99=255"},
    {"+FCLASS?;+FCLASS=?", "+FCLASS? +FCLASS=?"},
    {"+GMI;+GMM;+GMR;+GCAP", "+GMI +GMM +GMR +GCAP"},
    {"+GMI=?", "+GMI=?"},
    {"E0DT555,1234W;", "E0 D(T555,1234W;)"}, // the dial string runs to the end
    {"D", "D()"},
    // Unknown commands and numbers out of range.
    {"Y", "ERROR"},
    {"XYZ", "ERROR"},
    {"E2", "ERROR"},
    {"E0001", "ERROR"},      // four digits
    {"I8", "ERROR"},
    {"&Q7", "ERROR"},
    {"&", "ERROR"},
    {"&U", "ERROR"},
    {"S100=1", "ERROR"},
    {"S7=256", "ERROR"},
    {"+FCLASS=1", "ERROR"},  // not offered
    {"+FCLASS", "ERROR"},    // a parameter alone asks nothing
    {"+FCLASS=0E0", "ERROR"}, // an extended command ends at ; or the line's end
    {"+GMI?", "ERROR"},
    {"+GMI=1", "ERROR"},
    {"+FOO", "ERROR"},
    {"+", "ERROR"},
    {"E0V1&U", "ERROR"},     // a fault anywhere refuses the whole line
};

TEST(AtCommandParser, TakesEachLineApart) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(parsed(c.body), c.commands);
    }
}

TEST(AtCommandParser, OffersTheFaxClassOnlyWhenAskedTo) {
    modemsim::AtLimits fax;
    fax.classes = {0, 1};
    EXPECT_EQ(parsed("+FCLASS=1", fax), "+FCLASS=1");
    EXPECT_EQ(parsed("+FCLASS=2", fax), "ERROR");
}

} // namespace
