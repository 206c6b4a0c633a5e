// The tick-clock time limit: seconds to ticks with 18.2 ticks a second in
// double precision, truncated toward zero, ending when the clock is
// strictly past the deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "serial/serial.h"
#include "support/clock_readings.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

struct DeadlineCase {
    int32_t start;
    int16_t seconds;
    int32_t deadline;
};

TEST(TickDeadline, SecondsBecomeWholeTicksTruncatedTowardZero) {
    const DeadlineCase cases[] = {
        {0, 0, 0},
        {1000, 0, 1000},
        {1000, 1, 1018},        // 18.2
        {1000, 7, 1127},        // 127.4
        {1000, 5, 1091},        // 91: this build works in double precision
        {1000, 10, 1182},       // 182
        {0, 2, 36},             // 36.4
        {1000, -1, 981},        // 981.8
        {0, -1, -18},           // -18.2: toward zero, not down
        {0, -7, -127},
        {1000, 32767, 597359},  // 596359.4 ticks
        {0, -32768, -596377},   // -596377.6
        {1573039, 1, 1573057},  // late in a day: the sum stays exact
        {2000000000, 7, 2000000127},
    };
    for (const DeadlineCase& c : cases) {
        EXPECT_EQ(tick_deadline(c.start, c.seconds), c.deadline)
            << "start " << c.start << ", " << c.seconds << " s";
    }
}

// A wait with nothing arriving, on the simulated clock.
enum class Wait { Traces, Text, Getc };

struct LimitCase {
    Wait wait;
    int16_t seconds;
    int32_t ends_at; // the reading, counted from the start reading, that ends it
};

std::string name_of(const LimitCase& c) {
    const char* waits[] = {"WaitForTraces", "WaitForText", "GetcTimeout"};
    std::string s = c.seconds < 0 ? "Minus" + std::to_string(-c.seconds) : std::to_string(c.seconds);
    return std::string(waits[static_cast<int>(c.wait)]) + s + "Seconds";
}

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << name_of(c);
}

class TickClockWait : public SimTest {
protected:
    void SetUp() override {
        sim::Config config;
        config.ticks_start = 700000; // well into a day: only differences count
        start(config);
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }

    // Runs the wait with an empty buffer; true when it reported the limit.
    static bool run(const LimitCase& c) {
        switch (c.wait) {
        case Wait::Traces:
            return wait_for_traces(2, c.seconds, 1) == 1;
        case Wait::Text:
            return wait_for_text(2, "OK", c.seconds, 0) == 1;
        case Wait::Getc:
            return serial_getc_timeout(2, c.seconds) == NO_BYTE;
        }
        return false;
    }
};

class LimitOnTheTickClock : public TickClockWait, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitOnTheTickClock, PassesWhenTheClockFirstReadsOnePastTheDeadline) {
    const LimitCase& c = GetParam();
    ClockReadings readings;
    EXPECT_TRUE(run(c));
    std::vector<int32_t> ticks = readings.ticks();
    ASSERT_GE(ticks.size(), 2u);
    int32_t start = ticks.front();
    EXPECT_EQ(ticks.back(), start + c.ends_at) << "the reading that ended the wait";
    int32_t before_last = *std::max_element(ticks.begin(), ticks.end() - 1);
    EXPECT_LT(before_last, start + c.ends_at) << "no earlier reading was past the deadline";
    if (c.ends_at > 1) {
        EXPECT_EQ(before_last, start + c.ends_at - 1) << "it kept going through the deadline tick";
    }
    EXPECT_EQ(sim::stdout_text(), "") << "reaching the limit prints nothing";
}

const LimitCase LIMIT_CASES[] = {
    {Wait::Traces, 0, 1},   {Wait::Traces, 1, 19},  {Wait::Traces, 7, 128},
    {Wait::Traces, 5, 92},  {Wait::Traces, 10, 183}, {Wait::Text, 1, 19},
    {Wait::Text, 7, 128},   {Wait::Getc, 0, 1},      {Wait::Getc, 1, 19},
    {Wait::Getc, 7, 128},
};

INSTANTIATE_TEST_SUITE_P(TimedWait, LimitOnTheTickClock, ::testing::ValuesIn(LIMIT_CASES),
                         [](const auto& info) { return name_of(info.param); });

TEST_F(TickClockWait, NegativeLimitEndsAtTheFirstTimeTest) {
    for (Wait wait : {Wait::Traces, Wait::Text, Wait::Getc}) {
        LimitCase c{wait, -1, 0};
        ClockReadings readings;
        EXPECT_TRUE(run(c)) << name_of(c);
        EXPECT_EQ(readings.ticks().size(), 2u) << name_of(c) << ": the start reading and one time test";
    }
}

} // namespace
