// wait_seconds: a plain delay on the calendar clock, ending when the clock
// turns to the (n + 1)-th second after the one it began in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "serial/serial.h"
#include "support/clock_readings.h"
#include "support/receive_buffer.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

constexpr int64_t STEP_US = 1000; // the sim's clock step (sim::Config)
constexpr int64_t SECOND_US = 1000000;

struct SecondsCase {
    const char* name;
    int64_t start_offset_us; // how far into a calendar second the machine starts
    int16_t seconds;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const SecondsCase& c, std::ostream* os) {
    *os << c.name;
}

// The first reading comes one step after the start, so these offsets put
// it 1 ms into a second, half way, exactly as a second begins, and 1 us
// before the next one.
const SecondsCase SECONDS_CASES[] = {
    {"ZeroEarlyInASecond", 0, 0},
    {"ZeroHalfWay", 499000, 0},
    {"ZeroAsASecondBegins", 999000, 0},
    {"ZeroJustBeforeTheNext", 998999, 0},
    {"OneEarlyInASecond", 0, 1},
    {"OneJustBeforeTheNext", 998999, 1},
    {"ThreeHalfWay", 499000, 3},
    {"ThreeAsASecondBegins", 999000, 3},
};

class WaitSeconds : public SimTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(WaitSeconds, LastsMoreThanNAndAtMostNPlusOneSeconds) {
    const SecondsCase& c = GetParam();
    sim::Config config;
    config.start_offset_us = c.start_offset_us;
    ASSERT_EQ(config.clock_step_us, STEP_US);
    start(config);

    ClockReadings readings;
    int64_t before = sim::now_us();
    wait_seconds(c.seconds);
    int64_t after = sim::now_us();

    std::vector<int32_t> seconds = readings.calendar();
    ASSERT_GE(seconds.size(), 2u);
    int32_t deadline = seconds.front() + c.seconds + 1;
    EXPECT_EQ(seconds.back(), deadline) << "ends at the first reading of the deadline second";
    EXPECT_LT(*std::max_element(seconds.begin(), seconds.end() - 1), deadline);
    // From the first reading to the last.
    int64_t lasted = after - before - STEP_US;
    EXPECT_GT(lasted, c.seconds * SECOND_US);
    EXPECT_LE(lasted, (c.seconds + 1) * SECOND_US);
    EXPECT_TRUE(readings.ticks().empty()) << "the calendar clock alone";
}

INSTANTIATE_TEST_SUITE_P(TimedWait, WaitSeconds, ::testing::ValuesIn(SECONDS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using WaitSecondsPlain = SimTest;

TEST_F(WaitSecondsPlain, NegativeCountReturnsAfterOneFurtherReading) {
    for (int16_t seconds : {-1, -2, -600, -32768}) {
        ClockReadings readings;
        wait_seconds(seconds);
        EXPECT_EQ(readings.calendar().size(), 2u) << seconds << " s";
    }
}

// The calendar clock wraps from 2147483647 to -2147483648 (January 2038
// for Linux's time() in 32 bits): a wait across the wrap lasts as long
// as any other.
TEST_F(WaitSecondsPlain, LastsAsLongAcrossTheCalendarWrap) {
    for (int32_t start_at : {INT32_MAX - 2, INT32_MAX}) {
        sim::Config config;
        config.calendar_start = start_at;
        start(config);
        int64_t before = sim::now_us();
        wait_seconds(3);
        int64_t lasted = sim::now_us() - before;
        EXPECT_GT(lasted, 3 * SECOND_US) << start_at;
        EXPECT_LE(lasted, 4 * SECOND_US) << start_at;
        EXPECT_LT(sim::calendar_readings().back(), 0) << "past the wrap";
    }
}

TEST_F(WaitSecondsPlain, TakesNothingButReceptionGoesOn) {
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    ASSERT_EQ(trace_add("OK"), 0);
    sim::receive_at(0.5, "OK\r\n");
    sim::key_at(0.5, {' '});
    wait_seconds(1);
    EXPECT_EQ(trace_hit("OK"), 0) << "nothing fed";
    EXPECT_EQ(sim::keys_waiting(), 1u) << "the keyboard is not looked at";
    EXPECT_EQ(take_received(), "OK\r\n") << "the handler stored every byte meanwhile";
    EXPECT_EQ(sim::stdout_text(), "");
}

} // namespace
