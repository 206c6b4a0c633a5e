// wait_for_traces: takes received bytes, echoes and feeds them, and ends
// at the first byte after which any trace is hit, or at the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "serial/serial.h"
#include "support/clock_readings.h"
#include "support/receive_buffer.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

class WaitForTraces : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }

    static void feed(const std::string& text) {
        for (char c : text) {
            trace_feed(static_cast<uint8_t>(c));
        }
    }
};

TEST_F(WaitForTraces, TraceAlreadyHitEndsTheWaitAtTheFirstByteWhateverItIs) {
    for (std::string first : {"x"s, "\0"s, "\xFF"s, "\r"s}) {
        trace_clear();
        ASSERT_EQ(trace_add("RING"), 0);
        feed("RING");
        ASSERT_EQ(trace_hit("RING"), 1);
        sim::receive_now(first + "rest");
        EXPECT_EQ(wait_for_traces(2, 7, 0), 0) << static_cast<int>(first[0]);
        EXPECT_EQ(take_received(), "rest") << "only the first byte was taken";
    }
}

TEST_F(WaitForTraces, TraceAlreadyHitAndNothingArrivingEndsAtTheLimit) {
    ASSERT_EQ(trace_add("RING"), 0);
    feed("RING");
    ClockReadings readings;
    EXPECT_EQ(wait_for_traces(2, 1, 1), 1) << "the hit test follows a received byte only";
    EXPECT_EQ(readings.ticks().back(), readings.ticks().front() + 19);
}

TEST_F(WaitForTraces, EmptyListTakesEveryByteUntilTheLimit) {
    for (int16_t echo : {0, 1, 2}) {
        start(sim::Config{});
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
        sim::receive_at(0.1, "AT\r\n");
        sim::receive_at(0.6, "OK\0\xE9"s);
        sim::receive_at(2.0, "late");
        ClockReadings readings;
        EXPECT_EQ(wait_for_traces(2, 1, echo), 1);
        EXPECT_EQ(readings.ticks().back(), readings.ticks().front() + 19);
        EXPECT_EQ(sim::stdout_text(), echo != 0 ? "AT\r\nOK\0\xE9"s : ""s) << "echo " << echo;
        EXPECT_EQ(take_received(), "") << "every byte that came in time was taken";
    }
}

TEST_F(WaitForTraces, NulIsEchoedButNotFed) {
    ASSERT_EQ(trace_add("RING"), 0);
    sim::receive_now("RI\0NG"s);
    uint8_t index_before = window_a_index;
    EXPECT_EQ(wait_for_traces(2, 7, 1), 0) << "the NUL does not separate R I from N G";
    EXPECT_EQ(sim::stdout_text(), "RI\0NG"s);
    EXPECT_EQ(window_a_index, (index_before + 4) % WINDOW_SIZE) << "four characters fed";
}

TEST_F(WaitForTraces, BytesAfterTheHitStayInTheBuffer) {
    ASSERT_EQ(trace_add("RING"), 0);
    sim::receive_now("\r\nRING\r\nRING\r\n");
    EXPECT_EQ(wait_for_traces(2, 7, 1), 0);
    EXPECT_EQ(sim::stdout_text(), "\r\nRING");
    EXPECT_EQ(take_received(), "\r\nRING\r\n");
    EXPECT_EQ(trace_hit("RING"), 1) << "the flag stays set after the wait";
}

TEST_F(WaitForTraces, AHitOfAnyTraceEndsTheWaitWhenItArrives) {
    ASSERT_EQ(trace_add("NO CARRIER"), 0);
    ASSERT_EQ(trace_add("BUSY"), 0);
    ASSERT_EQ(trace_add("CONNECT"), 0);
    sim::receive_at(3.0, "\r\nBUSY\r\n");
    ClockReadings readings;
    EXPECT_EQ(wait_for_traces(2, 7, 0), 0);
    EXPECT_LE(readings.ticks().back(), readings.ticks().front() + 127) << "before the limit";
    EXPECT_EQ(trace_hit("BUSY"), 1);
    EXPECT_EQ(trace_hit("CONNECT"), 0);
    EXPECT_EQ(trace_hit("NO CARRIER"), 0);
}

TEST_F(WaitForTraces, NegativeLimitTakesNoByte) {
    ASSERT_EQ(trace_add("A"), 0);
    sim::receive_now("A");
    EXPECT_EQ(wait_for_traces(2, -1, 1), 1);
    EXPECT_EQ(take_received(), "A");
    EXPECT_EQ(sim::stdout_text(), "");
}

TEST_F(WaitForTraces, ZeroSecondsTakesBytesOnlyWhileTheClockReadsTheStartTick) {
    std::string many(2000, '.');
    sim::receive_now(many);
    ClockReadings readings;
    EXPECT_EQ(wait_for_traces(2, 0, 0), 1);
    std::vector<int32_t> ticks = readings.ticks();
    int32_t start = ticks.front();
    EXPECT_EQ(ticks.back(), start + 1);
    // One byte after every time test that still read the start tick.
    size_t passes = static_cast<size_t>(std::count(ticks.begin() + 1, ticks.end(), start));
    EXPECT_GT(passes, 0u);
    EXPECT_EQ(take_received().size(), many.size() - passes);
}

} // namespace
