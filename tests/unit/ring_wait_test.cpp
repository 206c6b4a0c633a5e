// The whole command on the simulated PC: the four ways out of the ring
// wait, their texts, statuses and clean-up orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/serial.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;
using sim::EventKind;

const char PROMPT[] =
    "Waiting 7 seconds for RING from modem.  Hit space bar to\n"
    "hurry up or press any other key to abort next operation.\n";
const char TIMED_OUT[] = "Nothing detected; exiting with errorlevel 0.\n";
const char SPACE_BAR[] = "Quitting and exiting with errorlevel 0!\n";
const char OTHER_KEY[] = "Key pressed; aborting and exiting with errorlevel 2!\n";
const char RING_SEEN[] = "RING detected from modem; exiting with errorlevel 1!\n";

class RingWait : public SimTest {
protected:
    int run() { return sim::run_command({"TOLLSPOT", "2", "19200"}); }

    // What the command said after its banner.
    static std::string said() {
        std::string out = sim::stdout_text();
        return out.substr(out.find('\n') + 1);
    }

    // The port was closed with the modem lines dropped and the vectors given
    // back, and no trace memory is left.
    static void expect_closed_and_freed() {
        EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), 0x02);
        EXPECT_EQ(sim::uart(COM2_BASE).interrupt_enable(), 0x00);
        EXPECT_EQ(sim::pic_mask() & 0x18, 0x18);
        EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
        EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
        EXPECT_EQ(trace_head, nullptr);
        EXPECT_EQ(sim::heap_blocks_in_use(), 0);
    }

    // Where on the timeline the port's close began (the mask write that
    // stops it) and ended (the second vector given back).
    static long close_begins() { return last_index(sim::timeline(), EventKind::PortWrite, 0x21); }
    static long close_ends() { return last_index(sim::timeline(), EventKind::VectorSet, 0x0C); }
};

TEST_F(RingWait, RingFromTheModemEndsWithStatusOneAndDrainsTheRest) {
    sim::receive_at(2.0, "\r\nRING\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(said(), std::string(PROMPT) + RING_SEEN);
    EXPECT_EQ(serial_getc(), NO_BYTE) << "the CR LF behind RING were drained";
    expect_closed_and_freed();
    EXPECT_LT(output_index(RING_SEEN), close_begins()) << "the line comes before the close";
    EXPECT_EQ(sim::stderr_text(), "");
}

TEST_F(RingWait, SilenceTimesOutAfterMoreThanSixAndAtMostSevenSeconds) {
    for (int64_t offset_us : {0, 1, 500000, 999999}) {
        sim::Config config;
        config.start_offset_us = offset_us;
        start(config);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(said(), std::string(PROMPT) + TIMED_OUT);
        double waited = sim::now_us() / 1e6;
        EXPECT_GT(waited, 6.0) << "offset " << offset_us;
        EXPECT_LE(waited, 7.01) << "offset " << offset_us; // + one clock step
        expect_closed_and_freed();
        EXPECT_LT(output_index(TIMED_OUT), close_begins());
    }
}

struct KeyCase {
    std::vector<uint8_t> codes;
    int status;
    const char* line;
    size_t codes_left;
};

TEST_F(RingWait, KeysEndTheWaitAfterThePortIsClosed) {
    const KeyCase cases[] = {
        {{' '}, 0, SPACE_BAR, 0},
        {{'q'}, 2, OTHER_KEY, 0},
        {{'\r'}, 2, OTHER_KEY, 0},
        {{0x1B}, 2, OTHER_KEY, 0},
        {{0x00, 0x48}, 2, OTHER_KEY, 1}, // up arrow: only its first code is read
        {{0x00, 0x3B}, 2, OTHER_KEY, 1}, // F1
    };
    for (const KeyCase& c : cases) {
        start(sim::Config{});
        sim::key_at(3.0, c.codes);
        EXPECT_EQ(run(), c.status);
        EXPECT_EQ(said(), std::string(PROMPT) + c.line);
        EXPECT_EQ(sim::keys_waiting(), c.codes_left);
        expect_closed_and_freed();
        long key_read = first_index(sim::timeline(), EventKind::KeyRead);
        ASSERT_GE(key_read, 0);
        EXPECT_EQ(sim::timeline()[key_read].value, c.codes[0]);
        EXPECT_LT(close_ends(), key_read) << "closed before the key is read";
        EXPECT_LT(key_read, output_index(c.line)) << "the line comes last";
        EXPECT_GE(sim::now_us(), 3000000);
        EXPECT_LT(sim::now_us(), 3100000);
    }
}

// A break from outside (a signal on Linux) ends the wait at its next pass
// as another key would, port closed and traces freed, but reads no key and
// says nothing: the platform says why.
TEST_F(RingWait, BreakFromOutsideAbortsAtTheNextPassWithoutAWord) {
    sim::receive_now("RIN");
    sim::key_at(3.0, {'x'});
    sim::request_break_at(3.0);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(said(), std::string(PROMPT));
    EXPECT_EQ(sim::keys_waiting(), 1u) << "the break beats the key, which stays";
    EXPECT_EQ(first_index(sim::timeline(), EventKind::KeyRead), -1);
    expect_closed_and_freed();
    EXPECT_GE(sim::now_us(), 3000000);
    EXPECT_LT(sim::now_us(), 3100000);
}

TEST_F(RingWait, KeyTypedBeforeTheWaitEndsItInTheFirstPass) {
    sim::key_now({'x'});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(said(), std::string(PROMPT) + OTHER_KEY);
    EXPECT_EQ(sim::calendar_readings().size(), 2u) << "deadline, then one pass";
}

TEST_F(RingWait, KeyWaitingAtTheDeadlineIsNotRead) {
    sim::key_at(7.0, {'x'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(said(), std::string(PROMPT) + TIMED_OUT);
    EXPECT_EQ(sim::keys_waiting(), 1u);
    EXPECT_EQ(first_index(sim::timeline(), EventKind::KeyRead), -1);
}

TEST_F(RingWait, KeyWinsOverARingAlreadyInTheBuffer) {
    // The whole RING arrives while the prompt is printed, and so does a key:
    // the first pass sees the key before it takes any byte.
    sim::receive_now("RING");
    sim::key_now({'x'});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(said(), std::string(PROMPT) + OTHER_KEY);
}

TEST_F(RingWait, RingBeforeTheFirstPassIsStillFound) {
    // Sent the moment the port raises DTR, the last step of opening.
    auto sent = std::make_shared<bool>(false);
    sim::on_port_write([sent](uint16_t port, uint8_t value) {
        if (!*sent && port == COM2_BASE + 4 && (value & 0x01) != 0) {
            *sent = true;
            sim::receive_now("\r\nRING\r\n");
        }
    });
    EXPECT_EQ(run(), 1);
    sim::on_port_write(nullptr);
    EXPECT_EQ(said(), std::string(PROMPT) + RING_SEEN);
}

TEST_F(RingWait, WhatCountsAsRing) {
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {"RINGING", 1},
        {"xxRINGxx", 1},
        {std::string("RI\0NG", 5), 1},
        {"\r\nNO CARRIER\r\n\r\nRING\r\n", 1},
        {"ring", 0},
        {"Ring", 0},
        {"RIN\r\nG", 0},
    };
    for (const auto& c : cases) {
        start(sim::Config{});
        sim::receive_at(1.0, c.bytes);
        EXPECT_EQ(run(), c.status) << c.bytes;
    }
}

TEST_F(RingWait, WithoutMemoryForTheTraceOnlyKeyOrTimeOutEndIt) {
    sim::heap_fail_after(0);
    sim::receive_at(1.0, "\r\nRING\r\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(said(), std::string(PROMPT) + TIMED_OUT);
    expect_closed_and_freed();
}

TEST_F(RingWait, ByteTakenPerPassNeverOverrunsAtLineSpeed) {
    std::string burst(4000, 'x');
    burst += "RING";
    sim::receive_at(0.5, burst, COM2_BASE, 100); // bytes far faster than the passes
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(sim::uart(COM2_BASE).overruns(), 0u);
    EXPECT_EQ(said(), std::string(PROMPT) + RING_SEEN);
}

} // namespace
