// The sim's platform services: virtual clocks, the script on virtual time
// (bytes and keys), the captured console and the heap that runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "serial/hardware/hal.h"
#include "sim/sim_pc.h"

namespace {

using sim::EventKind;

// Tests script bytes and keys for moments on a virtual clock, move that clock, and check what the
// platform calls and the UART then show. Time stands still until the code reads a clock or, if so
// configured, writes to the console; each such step delivers what has come due on the way. Looking
// through the sim's own functions costs no time, so the checks do not disturb what they measure.
constexpr uint16_t COM2 = board::STANDARD_COM2.base;

class SimServices : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
    // Leaves a fresh machine behind, without a heap limit or clock step that a test may have set.
    void TearDown() override { sim::reset(); }
};

TEST_F(SimServices, EveryClockReadingAdvancesTimeByOneStep) {
    EXPECT_EQ(sim::now_us(), 0);
    EXPECT_EQ(platform_calendar_seconds(), 45000);
    EXPECT_EQ(sim::now_us(), 1000);
    platform_ticks();
    EXPECT_EQ(sim::now_us(), 2000);
    EXPECT_EQ(sim::ticks_now(), 0);
    EXPECT_EQ(sim::calendar_now(), 45000);
    EXPECT_EQ(sim::now_us(), 2000) << "looking at the clocks does not advance them";

    sim::set_clock_step_us(250000);
    std::vector<int32_t> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(platform_calendar_seconds());
    }
    // Readings start from 2000 us and each moves the clock before it answers: 252000, 502000 and
    // 752000 us are still second 45000, the fourth at 1002000 us is 45001, and the eighth at
    // 2002000 us is 45002.
    EXPECT_EQ(seen, (std::vector<int32_t>{45000, 45000, 45000, 45001, 45001, 45001, 45001, 45002}));
    // One reading at the start and eight in the loop; calendar_now leaves no entry.
    EXPECT_EQ(sim::calendar_readings().size(), 9u);
    EXPECT_EQ(sim::calendar_readings().back(), 45002);
    EXPECT_EQ(sim::tick_readings(), (std::vector<int32_t>{0}));
}

// The tick clock at chosen moments: 1,573,040 ticks a day, truncated.
TEST_F(SimServices, TickClockFollowsThePcTimer) {
    const struct {
        int64_t at_us;
        int32_t ticks;
    } table[] = {
        {54924, 0},                        // just under one tick
        {54926, 1},                        // one tick is 54925.4 us
        {1000000, 18},
        {10000000, 182},
        {86400000000LL, 1573040},          // a day
        {86400000000LL * 1000, 1573040000}, // no overflow on the way
    };
    for (const auto& row : table) {
        sim::Config c;
        // The first reading advances by one step before it answers, so a step of at_us puts it
        // exactly on the chosen moment.
        c.clock_step_us = row.at_us;
        c.ticks_start = 7;
        sim::reset(c);
        EXPECT_EQ(platform_ticks(), 7 + row.ticks) << row.at_us << " us";
    }
}

TEST_F(SimServices, CalendarStartsPartWayIntoASecond) {
    sim::Config c;
    c.calendar_start = 100;
    c.start_offset_us = 999000;
    sim::reset(c);
    EXPECT_EQ(sim::calendar_now(), 100);
    // 999000 us plus the step of 1000 us makes a full second.
    EXPECT_EQ(platform_calendar_seconds(), 101) << "the second turns at the first reading";
}

TEST_F(SimServices, ScheduledBytesArriveWhenTheirTimeHasCome) {
    sim::receive_at(0.01, "AB", COM2, 100);
    EXPECT_EQ(port_in(COM2 + 5) & 0x01, 0) << "not yet";
    sim::set_clock_step_us(10000);
    platform_ticks(); // now 10000 us: A is due, B 100 us later
    EXPECT_EQ(port_in(COM2 + 5) & 0x01, 0x01);
    EXPECT_EQ(port_in(COM2), 'A');
    EXPECT_EQ(port_in(COM2 + 5) & 0x01, 0) << "B is not due, and port reads do not advance time";
    EXPECT_EQ(sim::now_us(), 10000);
    // The clock goes to 20000 us, past B's time of 10100 us. A was read before that, so B finds
    // the register empty.
    platform_calendar_seconds();
    EXPECT_EQ(port_in(COM2), 'B');
    EXPECT_EQ(sim::uart(COM2).overruns(), 0u);
}

TEST_F(SimServices, BytesDueTogetherOverrunAPolledUart) {
    sim::receive_at(0, "xyz", COM2, 0);
    EXPECT_EQ(port_in(COM2), 'x') << "due at time 0: a port read sees it";
    // x stays in the register, while y and z each count as one overrun.
    EXPECT_EQ(sim::uart(COM2).overruns(), 2u) << "nobody took x before y and z";
}

int isr_runs = 0;
void counting_isr() {
    ++isr_runs;
    if ((port_in(COM2 + 2) & 7) == 4) {
        // The byte itself is of no interest, but reading it drops the line; otherwise the next
        // byte would make no edge and the count would stop at 1.
        port_in(COM2);
    }
    port_out(0x20, 0x20);
    interrupts_on();
}

TEST_F(SimServices, BytesDueTogetherAreServedOneByOne) {
    isr_runs = 0;
    set_vector(0x0B, vector_of(counting_isr));
    port_out(COM2 + 4, 0x08);
    port_out(COM2 + 1, 0x01);
    port_out(0x21, 0xB0);
    sim::receive_at(0.5, "RING", COM2);
    // One reading now jumps a whole second, past all four arrival times. The bytes must still be
    // handed over one at a time, each served before the next.
    sim::set_clock_step_us(1000000);
    platform_ticks();
    EXPECT_EQ(isr_runs, 4);
    EXPECT_EQ(sim::uart(COM2).overruns(), 0u);
}

TEST_F(SimServices, ScriptedKeys) {
    sim::key_at(1.0, {0x00, 0x3B}); // F1: two codes
    // Scheduled before the space but due later: keys come out by their time, not by the order of
    // these calls.
    sim::key_now({' '});
    EXPECT_EQ(platform_key_waiting(), 1);
    EXPECT_EQ(platform_key_read(), ' ');
    EXPECT_EQ(platform_key_waiting(), 0) << "F1 is not due yet";
    EXPECT_EQ(sim::keys_waiting(), 0u);

    sim::set_clock_step_us(1000000);
    platform_calendar_seconds();
    EXPECT_EQ(sim::keys_waiting(), 2u);
    EXPECT_NE(platform_key_waiting(), 0);
    // An extended key takes two reads, and its second code keeps a key waiting in between.
    EXPECT_EQ(platform_key_read(), 0x00);
    EXPECT_NE(platform_key_waiting(), 0);
    EXPECT_EQ(platform_key_read(), 0x3B);
    EXPECT_EQ(platform_key_waiting(), 0);

    std::vector<uint8_t> read;
    for (const sim::Event& e : sim::timeline()) {
        if (e.kind == EventKind::KeyRead) {
            read.push_back(e.value);
        }
    }
    EXPECT_EQ(read, (std::vector<uint8_t>{' ', 0x00, 0x3B}));
}

TEST_F(SimServices, PortReadHookRunsBeforeTheRead) {
    std::vector<uint16_t> ports;
    sim::on_port_read([&](uint16_t port) {
        ports.push_back(port);
        sim::uart(COM2).set_dcd(true);
    });
    EXPECT_EQ(port_in(COM2 + 6) & 0x80, 0x80) << "the read sees what the hook changed";
    port_in(0x21);
    // The hook refers to a local of this test, so it has to go before the test returns. The read
    // after it leaves no entry in ports.
    sim::on_port_read(nullptr);
    port_in(0x21);
    EXPECT_EQ(ports, (std::vector<uint16_t>{COM2 + 6, 0x21}));
}

TEST_F(SimServices, PortWriteHookRunsOnceTheWriteTookEffect) {
    std::vector<uint8_t> mcr_seen;
    sim::on_port_write([&](uint16_t port, uint8_t value) {
        if (port == COM2 + 4) {
            mcr_seen.push_back(sim::uart(COM2).modem_control());
            EXPECT_EQ(sim::timeline().back().value, value) << "recorded before the hook";
        }
    });
    port_out(COM2 + 4, 0x03);
    port_out(COM2 + 3, 0x03);
    sim::on_port_write(nullptr);
    port_out(COM2 + 4, 0x00);
    // The hook saw 0x03 already in the register, so the write had taken effect. The write to COM2
    // + 3 was filtered out, and the last one came after the hook was removed.
    EXPECT_EQ(mcr_seen, (std::vector<uint8_t>{0x03}));
}

TEST_F(SimServices, ConsoleCapturedByteForByteAndApart) {
    platform_write(CONSOLE_STDOUT, "one\n", 4);
    platform_write(CONSOLE_STDERR, "\nStill online.\n", 15);
    platform_write(CONSOLE_STDOUT, "a\0b\r\n", 5);
    EXPECT_EQ(sim::stdout_text(), std::string("one\na\0b\r\n", 9)) << "no CR LF translation";
    EXPECT_EQ(sim::stderr_text(), "\nStill online.\n");

    const auto& t = sim::timeline();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, EventKind::Stdout);
    EXPECT_EQ(t[0].text, "one\n");
    EXPECT_EQ(t[1].kind, EventKind::Stderr);
    EXPECT_EQ(t[2].text, std::string("a\0b\r\n", 5));
}

TEST_F(SimServices, ConsoleWritesTakeTheTimeTheConfigurationGives) {
    sim::Config config;
    config.console_write_us = 3000;
    sim::reset(config);
    isr_runs = 0;
    set_vector(0x0B, vector_of(counting_isr));
    port_out(COM2 + 4, 0x08);
    port_out(COM2 + 1, 0x01);
    port_out(0x21, 0xB0);
    // A is due at 1000 us and B at 2000 us, both inside the 3000 us that the first write lasts.
    sim::receive_at(0.001, "AB", COM2, 1000);

    platform_write(CONSOLE_STDOUT, "one\n", 4);
    EXPECT_EQ(sim::now_us(), 3000);
    EXPECT_EQ(isr_runs, 2) << "bytes due during the write are served meanwhile";
    // Entries 0 to 3 are the vector and the three port writes above, so the console write is entry
    // 4, ahead of the accesses made by the interrupts it let in.
    EXPECT_EQ(sim::timeline()[4].kind, EventKind::Stdout) << "recorded when the write began";
    EXPECT_EQ(sim::timeline()[4].time_us, 0);
    EXPECT_EQ(sim::uart(COM2).overruns(), 0u);
    platform_write(CONSOLE_STDERR, "two\n", 4);
    EXPECT_EQ(sim::now_us(), 6000);
}

TEST_F(SimServices, HeapRunsOutWhenTold) {
    // Counts are compared with this figure, so blocks held elsewhere in the program do not matter.
    int before = sim::heap_blocks_in_use();
    sim::heap_fail_after(2);
    void* a = platform_alloc(16);
    void* b = platform_alloc(16);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(platform_alloc(16), nullptr);
    EXPECT_EQ(platform_alloc(1), nullptr) << "stays exhausted";
    EXPECT_EQ(sim::heap_blocks_in_use(), before + 2);
    platform_free(a);
    EXPECT_EQ(platform_alloc(16), nullptr) << "a free does not give allocations back";
    EXPECT_EQ(sim::heap_blocks_in_use(), before + 1);

    // -1 lifts the limit.
    sim::heap_fail_after(-1);
    void* c = platform_alloc(65535);
    EXPECT_NE(c, nullptr);
    platform_free(b);
    platform_free(c);
    // Freeing a null pointer must leave the count alone, as the check below confirms.
    platform_free(nullptr);
    EXPECT_EQ(sim::heap_blocks_in_use(), before);

    sim::heap_fail_after(0);
    sim::reset();
    void* d = platform_alloc(8);
    EXPECT_NE(d, nullptr) << "a fresh machine's heap is unlimited";
    platform_free(d);
}

} // namespace
