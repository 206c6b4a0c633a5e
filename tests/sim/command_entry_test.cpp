// The command's entry: banner, argument count, conversion, open failures.
#include <gtest/gtest.h>

#include "app/tollspot.h"
#include "serial/driver_state.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

class CommandEntry : public SimTest {};

TEST_F(CommandEntry, WrongArgumentCountGivesUsageAfterBannerAndTouchesNoPort) {
    // Too few words, too many, and two values that quoting has made into one: each must end the
    // same way.
    const std::vector<std::vector<std::string>> cases = {
        {"TOLLSPOT"},
        {"TOLLSPOT", "2"},
        {"TOLLSPOT", "2", "19200", "x"},
        {"TOLLSPOT", "2 19200"}, // both values in one quoted word
    };
    for (const auto& words : cases) {
        start(sim::Config{});
        EXPECT_EQ(sim::run_command(words), 9);
        std::string out = sim::stdout_text();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the banner.
        ASSERT_EQ(out.rfind(BANNER_START, 0), 0u) << out;
        // The banner ends with the first line end. If there were none, npos + 1 would wrap to 0
        // and the whole output would be compared with the usage text, which then fails.
        size_t banner_end = out.find('\n') + 1;
        EXPECT_EQ(out.substr(banner_end), USAGE);
        EXPECT_EQ(first_index(sim::timeline(), EventKind::PortRead, COM2_BASE + 3), -1);
        // The whole timeline is gone through, so a write to any port or a change of any interrupt
        // vector fails the test, not just one that concerns COM2.
        for (const sim::Event& e : sim::timeline()) {
            EXPECT_NE(e.kind, EventKind::PortWrite) << sim::describe(e);
            EXPECT_NE(e.kind, EventKind::VectorSet) << sim::describe(e);
        }
        EXPECT_EQ(sim::stderr_text(), "");
    }
}

TEST_F(CommandEntry, BannerIsOneLineAndComesFirst) {
    sim::run_command({"TOLLSPOT"});
    const auto& events = sim::timeline();
    long first_output = first_index(events, EventKind::Stdout);
    // Has to stop the test here: -1 stands for no such event and would be used as an index on the
    // next line.
    ASSERT_GE(first_output, 0);
    EXPECT_EQ(events[first_output].text.rfind(BANNER_START, 0), 0u);
    std::string out = sim::stdout_text();
    std::string banner = out.substr(0, out.find('\n') + 1);
    // The 1 is the line end, so something must follow the fixed start of the banner. The limit
    // below counts the line end too, which leaves 79 columns for text.
    EXPECT_GT(banner.size(), std::string(BANNER_START).size() + 1);
    EXPECT_LE(banner.size(), 80u) << "wider than an 80-column screen";
}

struct OpenFailure {
    std::vector<std::string> words;
    const char* why;
};

TEST_F(CommandEntry, ArgumentsTheDriverRefusesGiveTheOpenFailureLine) {
    // The divisor is 115200 divided by the rate and must fit 16 bits without being 0: rate 1 gives
    // 115200, too large, and rate 115201 gives 0. The port must be checked before it is cut to 16
    // bits, as 65537 - 65536 is 1 and -65534 + 65536 is 2, both real ports.
    const OpenFailure cases[] = {
        {{"TOLLSPOT", "3", "2400"}, "no port 3"},
        {{"TOLLSPOT", "0", "2400"}, "no port 0"},
        {{"TOLLSPOT", "COM1", "2400"}, "COM1 converts to 0"},
        {{"TOLLSPOT", "1", "0"}, "rate 0"},
        {{"TOLLSPOT", "1", "fast"}, "rate without digits"},
        {{"TOLLSPOT", "1", "1"}, "divisor 115200 does not fit"},
        {{"TOLLSPOT", "1", "-1"}, "negative rate"},
        {{"TOLLSPOT", "1", "-2400"}, "negative rate"},
        {{"TOLLSPOT", "1", "115201"}, "divisor 0"},
        {{"TOLLSPOT", "1", "99999999999"}, "rate beyond 32 bits"},
        {{"TOLLSPOT", "65537", "2400"}, "port number beyond 16 bits (would wrap to 1)"},
        {{"TOLLSPOT", "-65534", "2400"}, "port number beyond 16 bits (would wrap to 2)"},
    };
    for (const OpenFailure& c : cases) {
        start(sim::Config{});
        EXPECT_EQ(sim::run_command(c.words), 9) << c.why;
        std::string out = sim::stdout_text();
        ASSERT_EQ(out.rfind(BANNER_START, 0), 0u) << c.why;
        EXPECT_EQ(out.substr(out.find('\n') + 1), OPEN_FAILED) << c.why;
        // The timeline is checked as well as the final state below: a vector that was set and then
        // put back would pass the second check but not this one. Both serial vectors are looked
        // at, since a wrapped port number could reach either port.
        EXPECT_EQ(first_index(sim::timeline(), EventKind::VectorSet, 0x0B), -1) << c.why;
        EXPECT_EQ(first_index(sim::timeline(), EventKind::VectorSet, 0x0C), -1) << c.why;
        EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B)) << c.why;
        EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C)) << c.why;
        EXPECT_EQ(sim::pic_mask(), sim::Config{}.pic_mask) << c.why;
    }
}

TEST_F(CommandEntry, PortMissingFromBiosTableFailsToOpen) {
    sim::Config config;
    // The arguments themselves are good, so only the empty table entry can make the open fail.
    config.bios_com2 = 0;
    start(config);
    EXPECT_EQ(sim::run_command({"TOLLSPOT", "2", "19200"}), 9);
    std::string out = sim::stdout_text();
    EXPECT_EQ(out.substr(out.find('\n') + 1), OPEN_FAILED);
    EXPECT_EQ(port_base, 0);
}

struct AcceptedArguments {
    std::vector<std::string> words;
    uint16_t base;
    // 115200 divided by the rate, with the fraction dropped: 110 gives 1047.27 and so 1047.
    uint16_t divisor;
};

TEST_F(CommandEntry, ConvertedArgumentsProgramThePort) {
    // Conversion stops at the first character that is not a digit, so "2400baud" and "2abc" count
    // as 2400 and 2.
    const AcceptedArguments cases[] = {
        {{"TOLLSPOT", "2", "19200"}, COM2_BASE, 6},
        {{"TOLLSPOT", "+2", "2400baud"}, COM2_BASE, 48},
        {{"TOLLSPOT", "2abc", "9600"}, COM2_BASE, 12},
        {{"TOLLSPOT", "1", "38400"}, COM1_BASE, 3},
        {{"TOLLSPOT", "1", "57600"}, COM1_BASE, 2},
        {{"TOLLSPOT", "1", "115200"}, COM1_BASE, 1},
        {{"TOLLSPOT", "1", "110"}, COM1_BASE, 1047},
    };
    for (const AcceptedArguments& c : cases) {
        start(sim::Config{});
        // The key must be waiting before the command runs, because the command returns only once
        // its wait has ended.
        sim::key_now({' '}); // end the wait at once
        EXPECT_EQ(sim::run_command(c.words), 0);
        // Read after the command has returned: the divisor, the line control and port_base are
        // expected to keep their values past the end of the run.
        EXPECT_EQ(sim::uart(c.base).divisor(), c.divisor) << c.words[1] << " " << c.words[2];
        EXPECT_EQ(sim::uart(c.base).line_control(), 0x03) << "no parity, 8 data bits, 1 stop bit";
        EXPECT_EQ(port_base, c.base);
    }
}

} // namespace
