// wait_for_text: one text watched for the length of a call, alongside the
// caller's own traces, which it leaves as it found them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "serial/serial.h"
#include "support/clock_readings.h"
#include "support/receive_buffer.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

using TraceList = std::vector<std::pair<std::string, int>>; // text, hit; newest first

TraceList traces() {
    TraceList list;
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        list.emplace_back(node->text, node->hit);
    }
    return list;
}

class WaitForText : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }
};

TEST_F(WaitForText, RingWithEchoPrintsWhatCameThenStopsItsTrace) {
    sim::receive_now("\r\nRING\r\n");
    EXPECT_EQ(wait_for_text(2, "RING", 7, 1), 0);
    EXPECT_EQ(sim::stdout_text(), "\r\nRING" "Stopping trace for RING\n");
    EXPECT_EQ(take_received(), "\r\n");
    EXPECT_EQ(trace_head, nullptr);
    EXPECT_EQ(sim::heap_blocks_in_use(), 0);
}

TEST_F(WaitForText, WithoutEchoPrintsNothingAtAll) {
    sim::receive_at(0.5, "\r\nOK\r\n");
    EXPECT_EQ(wait_for_text(2, "OK", 5, 0), 0);
    EXPECT_EQ(sim::stdout_text(), "");
    EXPECT_EQ(trace_head, nullptr);
}

TEST_F(WaitForText, TextThatNeverComesEndsAtTheLimitAndStillStopsItsTrace) {
    sim::receive_at(0.2, "\r\nERROR\r\n");
    EXPECT_EQ(wait_for_text(2, "OK", 1, 1), 1);
    EXPECT_EQ(sim::stdout_text(), "\r\nERROR\r\n" "Stopping trace for OK\n");
    EXPECT_EQ(trace_head, nullptr);
}

TEST_F(WaitForText, AnotherTraceHitEndsItAndKeepsItsPlaceAndFlag) {
    ASSERT_EQ(trace_add("NO CARRIER"), 0);
    ASSERT_EQ(trace_add("BUSY"), 0);
    sim::receive_at(0.5, "\r\nBUSY\r\n");
    EXPECT_EQ(wait_for_text(2, "OK", 5, 0), 0) << "its own text never came";
    EXPECT_EQ(traces(), (TraceList{{"BUSY", 1}, {"NO CARRIER", 0}}));
}

struct AlreadyWatchedCase {
    const char* name;
    bool older_hit_before; // the caller's trace was hit before the call
};

// Test names in listings show the case, not its bytes.
void PrintTo(const AlreadyWatchedCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitForTextAlreadyWatched : public WaitForText,
                                  public ::testing::WithParamInterface<AlreadyWatchedCase> {};

TEST_P(WaitForTextAlreadyWatched, RemovesOnlyTheTraceItAdded) {
    ASSERT_EQ(trace_add("OK"), 0);
    ASSERT_EQ(trace_add("ERROR"), 0);
    if (GetParam().older_hit_before) {
        for (char c : std::string("OK")) {
            trace_feed(static_cast<uint8_t>(c));
        }
        sim::receive_now("x"); // an older hit ends the wait at any byte
    } else {
        sim::receive_at(0.5, "\r\nOK\r\n");
    }
    EXPECT_EQ(wait_for_text(2, "OK", 5, 1), 0);
    EXPECT_EQ(traces(), (TraceList{{"ERROR", 0}, {"OK", 1}}));
    EXPECT_EQ(sim::heap_blocks_in_use(), 2);
    std::string out = sim::stdout_text();
    EXPECT_EQ(out.find("Stopping trace for OK\n"), out.rfind("Stopping trace for OK\n"))
        << "announced once";
    EXPECT_NE(out.find("Stopping trace for OK\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    TimedWait, WaitForTextAlreadyWatched,
    ::testing::Values(AlreadyWatchedCase{"OlderNotYetHit", false},
                      AlreadyWatchedCase{"OlderAlreadyHit", true}),
    [](const auto& info) { return std::string(info.param.name); });

// No memory for its own trace: the wait runs over the caller's traces, and
// the caller's trace of the same text is not its to remove.
TEST_F(WaitForText, NoMemoryForItsTraceKeepsTheCallersTraceOfTheSameText) {
    ASSERT_EQ(trace_add("OK"), 0);
    sim::heap_fail_after(0);
    sim::receive_at(0.5, "\r\nOK\r\n");
    EXPECT_EQ(wait_for_text(2, "OK", 5, 1), 0) << "the caller's trace was hit";
    EXPECT_EQ(traces(), (TraceList{{"OK", 1}}));
    EXPECT_EQ(sim::stdout_text(), "\r\nOK") << "no trace of its own, none stopped";
    EXPECT_EQ(sim::heap_blocks_in_use(), 1);
}

TEST_F(WaitForText, NoMemoryAndNoMatchingTraceWaitsOverTheOthers) {
    struct Case {
        const char* name;
        std::vector<const char*> callers; // oldest first
        const char* arrives;
        int16_t result;
        TraceList after;
    };
    const Case cases[] = {
        {"EmptyList", {}, "\r\nOK\r\n", 1, {}},
        {"OtherTraceHit", {"BUSY"}, "\r\nBUSY\r\n", 0, {{"BUSY", 1}}},
        {"CallersOkNeverComes", {"OK"}, "\r\nERROR\r\n", 1, {{"OK", 0}}},
    };
    for (const Case& c : cases) {
        start(sim::Config{});
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
        for (const char* text : c.callers) {
            ASSERT_EQ(trace_add(text), 0);
        }
        sim::heap_fail_after(0);
        sim::receive_at(0.2, c.arrives);
        ClockReadings readings;
        EXPECT_EQ(wait_for_text(2, "OK", 1, 0), c.result) << c.name;
        EXPECT_EQ(traces(), c.after) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(readings.ticks().back(), readings.ticks().front() + 19) << c.name;
        }
        EXPECT_EQ(sim::stdout_text(), "") << c.name;
    }
}

} // namespace
