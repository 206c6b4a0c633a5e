// The whole command on the simulated PC: the four ways out of the ring
// wait, their texts, statuses and clean-up orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "serial/serial.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;
using sim::EventKind;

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
    // How many overflow reports `text` holds, and `text` without them.
    static size_t reports_in(std::string& text) {
        size_t count = 0;
        for (size_t at; (at = text.find(OVERFLOW_REPORT)) != std::string::npos; ++count) {
            text.erase(at, sizeof OVERFLOW_REPORT - 1);
        }
        return count;
    }

    static long close_begins() { return last_index(sim::timeline(), EventKind::PortWrite, 0x21); }
    static long close_ends() { return last_index(sim::timeline(), EventKind::VectorSet, 0x0C); }
};

TEST_F(RingWait, RingFromTheModemEndsWithStatusOneAndDrainsTheRest) {
    sim::receive_at(2.0, "\r\nRING\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(said(), std::string(PROMPT) + RING_LINE);
    EXPECT_EQ(serial_getc(), NO_BYTE) << "the CR LF behind RING were drained";
    expect_closed_and_freed();
    EXPECT_LT(output_index(RING_LINE), close_begins()) << "the line comes before the close";
    EXPECT_EQ(sim::stderr_text(), "");
}

TEST_F(RingWait, SilenceTimesOutAfterMoreThanSixAndAtMostSevenSeconds) {
    for (int64_t offset_us : {0, 1, 500000, 999999}) {
        sim::Config config;
        config.start_offset_us = offset_us;
        start(config);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(said(), std::string(PROMPT) + TIMEOUT_LINE);
        double waited = sim::now_us() / 1e6;
        EXPECT_GT(waited, 6.0) << "offset " << offset_us;
        EXPECT_LE(waited, 7.01) << "offset " << offset_us; // + one clock step
        expect_closed_and_freed();
        EXPECT_LT(output_index(TIMEOUT_LINE), close_begins());
    }
}

// The calendar clock is a signed 32-bit count: in January 2038 it wraps
// from 2147483647 to -2147483648 (Linux's time() in 32 bits). A wait that
// begins 3 s before the wrap must still find a RING after 2 s and time
// out after 7.
TEST_F(RingWait, CalendarWrapDuringTheWait) {
    const int32_t three_seconds_before_the_wrap = INT32_MAX - 2;
    struct Case {
        const char* name;
        bool ring;
        int status;
        const char* line;
    };
    for (const Case& c : {Case{"RING at 2 s", true, 1, RING_LINE}, Case{"silence", false, 0, TIMEOUT_LINE}}) {
        SCOPED_TRACE(c.name);
        sim::Config config;
        config.calendar_start = three_seconds_before_the_wrap;
        start(config);
        if (c.ring) {
            sim::receive_at(2.0, "\r\nRING\r\n");
        }
        EXPECT_EQ(run(), c.status);
        EXPECT_EQ(said(), std::string(PROMPT) + c.line);
        double waited = sim::now_us() / 1e6;
        if (c.ring) {
            EXPECT_GT(waited, 2.0);
            EXPECT_LT(waited, 2.1);
        } else {
            EXPECT_GT(waited, 6.0);
            EXPECT_LE(waited, 7.01);
            EXPECT_LT(sim::calendar_readings().back(), 0) << "the wait went past the wrap";
        }
        expect_closed_and_freed();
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
        {{' '}, 0, SPACE_LINE, 0},
        {{'q'}, 2, KEY_LINE, 0},
        {{'\r'}, 2, KEY_LINE, 0},
        {{0x1B}, 2, KEY_LINE, 0},
        {{0x00, 0x48}, 2, KEY_LINE, 1}, // up arrow: only its first code is read
        {{0x00, 0x3B}, 2, KEY_LINE, 1}, // F1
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
    EXPECT_EQ(said(), std::string(PROMPT) + KEY_LINE);
    EXPECT_EQ(sim::calendar_readings().size(), 2u) << "deadline, then one pass";
}

TEST_F(RingWait, KeyWaitingAtTheDeadlineIsNotRead) {
    sim::key_at(7.0, {'x'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(said(), std::string(PROMPT) + TIMEOUT_LINE);
    EXPECT_EQ(sim::keys_waiting(), 1u);
    EXPECT_EQ(first_index(sim::timeline(), EventKind::KeyRead), -1);
}

TEST_F(RingWait, KeyWinsOverARingAlreadyInTheBuffer) {
    // The whole RING arrives while the prompt is printed, and so does a key:
    // the first pass sees the key before it takes any byte.
    sim::receive_now("RING");
    sim::key_now({'x'});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(said(), std::string(PROMPT) + KEY_LINE);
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
    EXPECT_EQ(said(), std::string(PROMPT) + RING_LINE);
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
    EXPECT_EQ(said(), std::string(PROMPT) + TIMEOUT_LINE);
    expect_closed_and_freed();
}

TEST_F(RingWait, ByteTakenPerPassNeverOverrunsAtLineSpeed) {
    std::string burst(4000, 'x');
    burst += "RING";
    sim::receive_at(0.5, burst, COM2_BASE, 100); // bytes far faster than the passes
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(sim::uart(COM2_BASE).overruns(), 0u);
    EXPECT_EQ(said(), std::string(PROMPT) + RING_LINE);
}

// A modem spewing noise, or a line at the wrong rate: bytes arrive far
// faster than the passes take them (a pass takes a byte a millisecond;
// here one arrives every 87 us, as at 115200 bps, for 20 s), and each line
// printed takes 5 ms, as through DOS and the BIOS on a slow PC.
TEST_F(RingWait, FloodEndsByTimeOutAtTheDeadlineWithAReportPerBufferful) {
    sim::Config config;
    config.console_write_us = 5000;
    start(config);
    const int64_t spacing_us = 87;
    sim::receive_at(0.0, std::string(20000000 / spacing_us, 'x'), COM2_BASE, spacing_us);
    EXPECT_EQ(run(), 0);
    EXPECT_LE(sim::now_us(), 7000000 + 4 * config.console_write_us + 2 * config.clock_step_us)
        << "the clock test came round while the flood lasted";
    EXPECT_GT(sim::now_us(), 6000000);

    std::string text = said();
    size_t reports = reports_in(text);
    EXPECT_EQ(text, std::string(PROMPT) + TIMEOUT_LINE);
    std::string tail = said().substr(said().find(TIMEOUT_LINE) + sizeof TIMEOUT_LINE - 1);
    EXPECT_LE(tail.size(), sizeof OVERFLOW_REPORT - 1) << "at most one report made at the close";

    // Each report stands for 16384 bytes that arrived beyond those taken.
    int64_t arrived = sim::now_us() / spacing_us + 1;
    int64_t passes = static_cast<int64_t>(sim::calendar_readings().size()) - 1;
    EXPECT_GE(reports, 1u) << "the flood did fill the buffer";
    EXPECT_LE(static_cast<int64_t>(reports) * RX_BUFFER_SIZE, arrived - passes + 2 * reports)
        << reports << " reports for " << arrived << " bytes and " << passes << " passes";
    expect_closed_and_freed();
}

TEST_F(RingWait, RingRightAfterAFloodIsFound) {
    // Passes every 100 us, 10000 bytes a second; the flood brings 20000 a
    // second for 3 s, then RING. What the buffer holds then is its newest
    // bytes, RING at their end, taken well before the deadline.
    sim::Config config;
    config.clock_step_us = 100;
    start(config);
    sim::receive_at(0.5, std::string(60000, 'x') + "RING\r\n", COM2_BASE, 50);
    EXPECT_EQ(run(), 1);
    std::string text = said();
    EXPECT_GE(reports_in(text), 1u) << "the flood did fill the buffer";
    EXPECT_EQ(text, std::string(PROMPT) + RING_LINE);
    EXPECT_LT(sim::now_us(), 7000000);
    expect_closed_and_freed();
}

} // namespace
