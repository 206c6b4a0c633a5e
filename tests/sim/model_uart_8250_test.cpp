// The 8250/16450 register model on its own: no machine around it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "serial/hardware/model/uart_8250.h"

namespace {

using model::Uart8250;

// Drives a UART register model through its register offsets and its line inputs, and checks what
// the bus, the interrupt output and the far end see of it. The outside world is a set of
// callbacks: one listener hears the interrupt line, and a LineSide hears bytes sent, settings,
// modem control and reads about to be made. Reads can change state, for line status, modem status
// and interrupt identification as well as for data, so the order of reads within a test is part of
// what it checks.
enum : uint8_t { DATA = 0, IER = 1, IIR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6, SCR = 7 };

struct Step {
    const char* what;
    std::function<void(Uart8250&)> act;
    uint8_t iir_after; // identification() once the step is done
};

// One chip taken through a sequence of changes; the identification is
// computed afresh from the state after each.
TEST(Uart8250Model, IdentificationFollowsEveryChangeInPriorityOrder) {
    // The steps share one chip, so none can be moved or dropped alone. The codes rank 0x06 for
    // line status, 0x04 for received data, 0x02 for THRE and 0x00 for modem status, with 0x01 for
    // nothing pending. After A arrives the code is 0x04, the overrun by B lifts it to 0x06, and
    // reading LSR brings back 0x04 because A is still unread.
    const std::vector<Step> steps = {
        {"power-up: nothing pending", [](Uart8250&) {}, 0x01},
        {"received-data interrupt enabled, no data", [](Uart8250& u) { u.write(IER, 0x01); }, 0x01},
        {"a byte arrives", [](Uart8250& u) { u.receive('A'); }, 0x04},
        {"line status enabled, a second byte overruns",
         [](Uart8250& u) {
             // Line status (0x04) is enabled beside received data (0x01) before B arrives, so the
             // overrun has an enabled source and outranks the waiting byte.
             u.write(IER, 0x05);
             u.receive('B');
         },
         0x06},
        {"reading line status clears the overrun", [](Uart8250& u) { u.read(LSR); }, 0x04},
        {"reading the receive register clears data ready", [](Uart8250& u) { u.read(DATA); }, 0x01},
        {"THRE interrupt enabled with the register empty", [](Uart8250& u) { u.write(IER, 0x07); },
         0x02},
        {"reading IIR while it reports THRE acknowledges it", [](Uart8250& u) { u.read(IIR); }, 0x01},
        {"writing THR: the byte leaves at once, THRE again", [](Uart8250& u) { u.write(DATA, 'x'); },
         0x02},
        {"received data outranks THRE", [](Uart8250& u) { u.receive('C'); }, 0x04},
        {"reading IIR while it reports data leaves THRE armed", [](Uart8250& u) { u.read(IIR); },
         0x04},
        {"data taken: THRE shows again", [](Uart8250& u) { u.read(DATA); }, 0x02},
        {"writing THR with THRE enabled re-arms it", [](Uart8250& u) {
             // This read acknowledges the THRE report left by the step before, so the 0x02
             // expected afterwards can only come from the write.
             u.read(IIR);
             u.write(DATA, 'y');
         },
         0x02},
        {"THRE interrupt disabled", [](Uart8250& u) { u.write(IER, 0x08); }, 0x01},
        {"modem status interrupt: CTS changes", [](Uart8250& u) { u.set_cts(true); }, 0x00},
        {"reading modem status clears the deltas", [](Uart8250& u) { u.read(MSR); }, 0x01},
        {"received data with modem interrupt only: nothing", [](Uart8250& u) { u.receive('D'); },
         0x01},
    };
    Uart8250 u;
    for (const Step& s : steps) {
        s.act(u);
        EXPECT_EQ(u.identification(), s.iir_after) << s.what;
        if (s.iir_after != 0x02) { // a bus read of a THRE report acknowledges it
            EXPECT_EQ(u.read(IIR), s.iir_after) << s.what << " (as read from the bus)";
        }
    }
}

TEST(Uart8250Model, InterruptOutputNeedsOut2) {
    Uart8250 u;
    // MCR has not been written yet, so OUT2 is off. The pending cause shows in the identification
    // all the same, and only the output line is held back until 0x08 sets OUT2.
    u.write(IER, 0x01);
    u.receive('A');
    EXPECT_EQ(u.identification(), 0x04);
    EXPECT_FALSE(u.irq_output()) << "OUT2 off: the line is not connected";
    u.write(MCR, 0x08);
    EXPECT_TRUE(u.irq_output());
    u.read(DATA);
    EXPECT_FALSE(u.irq_output()) << "nothing pending";
}

TEST(Uart8250Model, IrqListenerHearsChangesOnly) {
    Uart8250 u;
    std::vector<bool> heard;
    u.set_irq_listener([&](bool level) { heard.push_back(level); });
    // 0x0B includes OUT2 (0x08), without which no change would reach the listener. The line then
    // rises once, when A arrives, and falls once, when DATA is read; reading LSR clears the
    // overrun but leaves A pending, so it makes no call.
    u.write(MCR, 0x0B);
    u.write(IER, 0x01);
    u.receive('A');
    u.receive('B'); // overrun: still pending, no change
    u.read(LSR);
    u.read(DATA);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(Uart8250Model, DivisorLatchBehindDlab) {
    Uart8250 u;
    std::vector<std::pair<uint16_t, uint8_t>> settings;
    std::vector<uint8_t> sent;
    model::LineSide side;
    side.line_settings = [&](uint16_t d, uint8_t lcr) { settings.push_back({d, lcr}); };
    side.transmit = [&](uint8_t byte) { sent.push_back(byte); };
    u.set_line_side(side);
    // Interrupt enable and the receive register get known contents before DLAB is set, so the
    // checks below can tell that writes to offsets 0 and 1 went to the divisor instead.
    u.write(IER, 0x01);
    u.receive('Z');

    // 0x83 is DLAB (0x80) over the format 0x03; writing 0x03 later clears DLAB and keeps the
    // format.
    u.write(LCR, 0x83);
    u.write(DATA, 0x06);
    u.write(IER, 0x00);
    EXPECT_EQ(u.read(DATA), 0x06) << "offset 0 is the divisor low byte while DLAB is set";
    EXPECT_EQ(u.read(IER), 0x00) << "offset 1 is the divisor high byte";
    EXPECT_TRUE(settings.empty()) << "nothing takes effect while DLAB is set";
    EXPECT_TRUE(u.data_ready()) << "the received byte was not touched";
    EXPECT_EQ(u.interrupt_enable(), 0x01) << "interrupt enable was not touched";
    EXPECT_TRUE(sent.empty()) << "nothing was sent";

    u.write(LCR, 0x03);
    EXPECT_EQ(u.divisor(), 6);
    EXPECT_EQ(u.read(DATA), 'Z');
    EXPECT_EQ(u.read(IER), 0x01);
    // A further write with DLAB clear is reported again with the divisor unchanged, which gives
    // the second pair, {6, 0x1A}.
    u.write(LCR, 0x1A);
    EXPECT_EQ(settings, (std::vector<std::pair<uint16_t, uint8_t>>{{6, 0x03}, {6, 0x1A}}));

    // Both divisor bytes are non-zero this time, to check how they are joined: 0x04 * 256 + 0x17 =
    // 1024 + 23 = 1047.
    u.write(LCR, 0x80);
    u.write(DATA, 0x17);
    u.write(IER, 0x04);
    u.write(LCR, 0x00);
    EXPECT_EQ(u.divisor(), 1047);
    EXPECT_EQ(settings.back(), (std::pair<uint16_t, uint8_t>{1047, 0x00}));
}

TEST(Uart8250Model, OverrunLosesTheNewByteAndIsCounted) {
    Uart8250 u;
    u.receive('A');
    u.receive('B');
    u.receive('C');
    // B and C each found A still unread, so both are lost and counted, while LSR shows a single
    // overrun bit for the two of them.
    EXPECT_EQ(u.overruns(), 2u);
    EXPECT_EQ(u.read(LSR) & 0x03, 0x03) << "data ready and overrun error";
    EXPECT_EQ(u.read(LSR) & 0x03, 0x01) << "the overrun bit clears on read";
    EXPECT_EQ(u.read(DATA), 'A') << "the receive register keeps the older byte";
    EXPECT_FALSE(u.data_ready());
    EXPECT_EQ(u.read(LSR) & 0x01, 0x00);
    u.receive('D');
    EXPECT_EQ(u.read(DATA), 'D');
    // The count is a running total: neither reading LSR nor a later clean reception sets it back.
    EXPECT_EQ(u.overruns(), 2u);
}

TEST(Uart8250Model, ModemStatusInputsAndDeltas) {
    struct Case {
        const char* what;
        std::function<void(Uart8250&)> act;
        // The high four bits are the levels, CTS 0x10, DSR 0x20, RI 0x40 and DCD 0x80; the low
        // four are their changes in the same order, 0x01 to 0x08. With CTS already on, DSR coming
        // on reads as 0x10 + 0x20 + 0x02 = 0x32 and then as 0x30.
        uint8_t msr; // first read after the change; the second read drops the deltas
    };
    const std::vector<Case> cases = {
        {"CTS on", [](Uart8250& u) { u.set_cts(true); }, 0x11},
        {"CTS on again: no delta", [](Uart8250& u) { u.set_cts(true); }, 0x10},
        {"DSR on", [](Uart8250& u) { u.set_dsr(true); }, 0x32},
        {"RI on: no delta on the rising edge", [](Uart8250& u) { u.set_ri(true); }, 0x70},
        {"RI off: trailing edge", [](Uart8250& u) { u.set_ri(false); }, 0x34},
        {"DCD on", [](Uart8250& u) { u.set_dcd(true); }, 0xB8},
        {"CTS and DCD off", [](Uart8250& u) {
             // Two changes before one read gather in it: deltas 0x01 and 0x08 beside the DSR level
             // 0x20 make 0x29.
             u.set_cts(false);
             u.set_dcd(false);
         },
         0x29},
    };
    Uart8250 u;
    for (const Case& c : cases) {
        c.act(u);
        EXPECT_EQ(u.read(MSR), c.msr) << c.what;
        // Masking with 0xF0 keeps the levels, so this checks both that the deltas went and that
        // the inputs did not move.
        EXPECT_EQ(u.read(MSR), c.msr & 0xF0) << c.what << ": deltas cleared by the read";
    }
}

TEST(Uart8250Model, HeldTransmitterKeepsTheByteUntilReleased) {
    Uart8250 u;
    std::string heard;
    model::LineSide side;
    side.transmit = [&](uint8_t b) { heard += static_cast<char>(b); };
    u.set_line_side(side);
    EXPECT_EQ(u.read(LSR), 0x60) << "THRE and TEMT while idle";
    u.write(DATA, 'a');
    EXPECT_EQ(heard, "a") << "transmission is immediate";
    EXPECT_EQ(u.read(LSR), 0x60);

    // Holding alone makes the transmitter look busy, before any byte is written: THRE and TEMT
    // both go off.
    u.hold_transmitter(true);
    EXPECT_EQ(u.read(LSR) & 0x60, 0x00);
    u.write(IER, 0x02);
    EXPECT_EQ(u.identification(), 0x01) << "no THRE interrupt while the register is full";
    u.write(DATA, 'b');
    u.write(DATA, 'c'); // replaces b, as on the chip
    EXPECT_EQ(heard, "a");

    // Release sends the one byte still in the register, so b is never heard. THRE was enabled
    // during the hold, so the register emptying now raises its interrupt.
    u.hold_transmitter(false);
    EXPECT_EQ(heard, "ac");
    EXPECT_EQ(u.read(LSR), 0x60);
    EXPECT_EQ(u.identification(), 0x02) << "the register emptied: THRE interrupt";
}

TEST(Uart8250Model, ControlRegistersAndScratch) {
    Uart8250 u;
    std::vector<uint8_t> mcr_heard;
    model::LineSide side;
    side.modem_control = [&](uint8_t m) { mcr_heard.push_back(m); };
    u.set_line_side(side);
    u.write(MCR, 0xFF);
    EXPECT_EQ(u.modem_control(), 0x1F) << "five bits on an 8250";
    EXPECT_EQ(u.read(MCR), 0x1F);
    u.write(MCR, 0x0B);
    // The far end is given the register as kept, 0x1F, and not the 0xFF that was written.
    EXPECT_EQ(mcr_heard, (std::vector<uint8_t>{0x1F, 0x0B}));

    u.write(IER, 0xFF);
    EXPECT_EQ(u.read(IER), 0x0F) << "four interrupt sources";
    u.write(SCR, 0x5A);
    EXPECT_EQ(u.read(SCR), 0x5A);

    u.write(LSR, 0x00); // read-only registers ignore writes
    u.write(MSR, 0xFF);
    u.write(IIR, 0xC7); // a 16550's FIFO control; a 16450 has none
    EXPECT_EQ(u.read(LSR), 0x60);
    EXPECT_EQ(u.read(MSR), 0x00);
    EXPECT_EQ(u.read(IIR) & 0xF8, 0x00) << "no FIFO bits";
}

// A far end read on demand hears each read of the receive side and of
// the modem status just before the value is made, so what it hands over
// then is in that very read.
TEST(Uart8250Model, LineSideIsToldBeforeReceiveSideAndModemStatusReads) {
    Uart8250 u;
    std::string told;
    model::LineSide side;
    // The callback feeds a byte into the chip while that chip is in the middle of a read, so the
    // model has to take the new state into account after the call returns.
    side.receive_side_read = [&] {
        told += 'r';
        u.receive('Z');
    };
    side.modem_inputs_wanted = [&] {
        told += 'm';
        u.set_dcd(true);
    };
    u.set_line_side(side);
    struct Case {
        uint8_t reg;
        const char* told;
    };
    // IIR and LSR count as receive side beside DATA because both report whether a byte is waiting.
    const Case cases[] = {{DATA, "r"}, {IER, ""}, {IIR, "r"}, {LCR, ""},
                          {MCR, ""},   {LSR, "r"}, {MSR, "m"}, {SCR, ""}};
    for (const Case& c : cases) {
        told.clear();
        (void)u.read(DATA); // empty the receive register
        // The emptying read has itself logged an r, which must not be counted for the read under
        // test.
        told.clear();
        uint8_t value = u.read(c.reg);
        EXPECT_EQ(told, c.told) << "register " << int(c.reg);
        if (c.reg == DATA) {
            EXPECT_EQ(value, 'Z');
        } else if (c.reg == LSR) {
            EXPECT_TRUE(value & 0x01);
        } else if (c.reg == MSR) {
            EXPECT_TRUE(value & 0x80);
        }
    }
    // This comes last because DLAB stays set, and the loop above needs offset 0 to be the receive
    // register.
    u.write(LCR, 0x80);
    told.clear();
    (void)u.read(DATA);
    EXPECT_EQ(told, "") << "with DLAB set offset 0 is the divisor latch";
}

} // namespace
