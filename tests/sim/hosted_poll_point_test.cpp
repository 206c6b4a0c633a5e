// Where a hosted program sleeps: a caller polling a clock waits in the
// platform's idle wait at its third equal reading, takes in the lines
// and the keys otherwise, and never waits while there is work or a stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/hardware/hosted/poll_point.h"
#include "support/fake_host.h"

namespace {

using testing_support::FakeBuffer;
using testing_support::FakePlatform;
using Log = std::vector<std::string>;

class PollPoint : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBuffer::waiting = 0;
        FakeBuffer::room = 16383;
    }
    // A clock reading as a clock service makes it; true when it waited.
    bool reading(int32_t now) {
        bool waits = point.should_wait(hosted::CLOCK_TICKS, now);
        if (waits) {
            point.wait(55);
        }
        point.note_reading(hosted::CLOCK_TICKS, now);
        return waits;
    }

    FakePlatform host;
    hosted::HostedBoard hosted_board{host, FakeBuffer::view()};
    hosted::PollPoint point{hosted_board};
};

TEST_F(PollPoint, WaitsAtTheThirdEqualReadingAndTakesInputBefore) {
    EXPECT_FALSE(reading(7));
    EXPECT_FALSE(reading(7));
    EXPECT_EQ(host.log, (Log{"take keys", "take keys"}));
    host.log.clear();
    EXPECT_TRUE(reading(7));
    EXPECT_EQ(host.log, Log{"idle wait 55 ms, lines too"}) << "timed out: nothing to take";
    EXPECT_FALSE(reading(8)) << "a new reading starts the count again";
}

TEST_F(PollPoint, TakesInputAtOnceWhenWoken) {
    reading(7);
    reading(7);
    host.log.clear();
    host.wake_from_wait = true;
    EXPECT_TRUE(reading(7));
    EXPECT_EQ(host.log, (Log{"idle wait 55 ms, lines too", "take keys"}));
}

TEST_F(PollPoint, LinesDoNotWakeTheWaitWhileTheyMayNotBeRead) {
    FakeBuffer::room = 0;
    reading(7);
    reading(7);
    host.log.clear();
    EXPECT_TRUE(reading(7));
    EXPECT_EQ(host.log, Log{"idle wait 55 ms"});
}

TEST_F(PollPoint, NeverWaitsWithBytesToWorkOnOrAStopAsked) {
    struct Case {
        const char* name;
        uint16_t waiting;
        bool stop;
    };
    for (Case c : {Case{"bytes in the receive buffer", 3, false}, Case{"asked to stop", 0, true}}) {
        SCOPED_TRACE(c.name);
        FakeBuffer::waiting = c.waiting;
        host.stop = c.stop;
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(reading(7));
        }
        EXPECT_EQ(host.log, Log{}) << "and takes nothing in";
    }
}

} // namespace
