// serial_getc_timeout: one byte, waiting at most a number of seconds for
// it. The read comes before the time test.
#include <gtest/gtest.h>

#include <string>

#include "serial/serial.h"
#include "support/clock_readings.h"
#include "support/receive_buffer.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

class GetcTimeout : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }
};

TEST_F(GetcTimeout, AWaitingByteComesAtOnceWhateverTheLimit) {
    for (int16_t seconds : {-32768, -1, 0, 1, 7}) {
        sim::receive_now("\xFF" "A");
        ClockReadings readings;
        EXPECT_EQ(serial_getc_timeout(2, seconds), 0xFF) << seconds << " s; 0xFF is a byte";
        EXPECT_EQ(readings.ticks().size(), 1u) << "the start reading only";
        EXPECT_EQ(take_received(), "A") << "one byte taken";
    }
}

TEST_F(GetcTimeout, ByteArrivingDuringTheWaitEndsIt) {
    sim::receive_at(0.5, "Q");
    ClockReadings readings;
    EXPECT_EQ(serial_getc_timeout(2, 1), 'Q');
    EXPECT_LE(readings.ticks().back(), readings.ticks().front() + 18);
    EXPECT_EQ(sim::stdout_text(), "") << "nothing echoed";
}

TEST_F(GetcTimeout, NulIsAByteNotATimeout) {
    sim::receive_now(std::string(1, '\0'));
    EXPECT_EQ(serial_getc_timeout(2, 1), 0);
}

} // namespace
