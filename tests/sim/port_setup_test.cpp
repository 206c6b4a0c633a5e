// Port selection, rate and format programming, and what opening leaves.
#include <gtest/gtest.h>

#include "serial/driver_state.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

// Checks how the driver selects a port, programs its rate and format, and opens it, by looking at
// the registers left in the simulated machine and at the recorded order of events. Opening goes
// through selection, rate and format before it hooks vectors and enables interrupts, and the tests
// rely on that order when a step fails. Tables that need a clean machine start a new one for each
// row, while the reopening tests keep one machine so that state carries over.
class PortSetup : public SimTest {};

TEST_F(PortSetup, SelectingAPortTakesItsBaseFromTheBiosTable) {
    EXPECT_EQ(serial_select_port(0), -1);
    EXPECT_EQ(serial_select_port(3), -1);
    EXPECT_EQ(port_base, 0);
    EXPECT_EQ(serial_select_port(1), 0);
    EXPECT_EQ(port_base, COM1_BASE);
    EXPECT_EQ(serial_select_port(2), 0);
    EXPECT_EQ(port_base, COM2_BASE);

    // A zero word in the BIOS table means that there is no such port. Port 2 is still selected at
    // this point, which shows whether the failure disturbs it.
    sim::set_bios_word(1, 0);
    EXPECT_EQ(serial_select_port(1), -1);
    EXPECT_EQ(port_base, COM2_BASE) << "a failed selection keeps the earlier base";
}

struct DivisorCase {
    int32_t rate;
    uint8_t low;
    uint8_t high;
};

TEST_F(PortSetup, RateProgramsTheDivisorLatchAndGivesBackLineControl) {
    // The divisor is 115200 / rate with the fraction dropped: 115200 / 110 = 1047.27 gives 1047,
    // or 0x0417, and 32767 gives 3.5 and so 3. Rate 2 gives 57600, or 0xE100, which needs all
    // sixteen bits without a sign.
    const DivisorCase cases[] = {
        {110, 0x17, 0x04},  {300, 0x80, 0x01},   {2400, 0x30, 0x00}, {9600, 0x0C, 0x00},
        {19200, 0x06, 0x00}, {32767, 0x03, 0x00}, {38400, 0x03, 0x00}, {57600, 0x02, 0x00},
        {115200, 0x01, 0x00}, {2, 0x00, 0xE1},    {7, 0x49, 0x40},
    };
    for (const DivisorCase& c : cases) {
        start(sim::Config{});
        ASSERT_EQ(serial_select_port(2), 0);
        sim::uart(COM2_BASE).write(3, 0x1B); // a format from before
        sim::clear_timeline();
        EXPECT_EQ(serial_set_baud(c.rate), 0) << c.rate;

        // Line control read, DLAB set, divisor low and high, line control
        // back: all with interrupts off, bracketed by off and on.
        const auto& t = sim::timeline();
        ASSERT_EQ(t.size(), 7u) << c.rate;
        EXPECT_EQ(t[0].kind, EventKind::InterruptsOff);
        EXPECT_EQ(t[1].kind, EventKind::PortRead);
        EXPECT_EQ(t[1].port, COM2_BASE + 3);
        const uint16_t ports[] = {COM2_BASE + 3, COM2_BASE + 0, COM2_BASE + 1, COM2_BASE + 3};
        // The first value is the old format with DLAB added, 0x1B | 0x80 = 0x9B, and the last is
        // the old format again. Leaving DLAB set would turn later data reads and writes into
        // divisor accesses.
        const uint8_t values[] = {0x9B, c.low, c.high, 0x1B};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t[2 + i].kind, EventKind::PortWrite) << c.rate;
            EXPECT_EQ(t[2 + i].port, ports[i]) << c.rate;
            EXPECT_EQ(t[2 + i].value, values[i]) << c.rate << " write " << i;
            EXPECT_FALSE(t[2 + i].interrupts_enabled);
        }
        EXPECT_EQ(t[6].kind, EventKind::InterruptsOn);
        EXPECT_EQ(sim::uart(COM2_BASE).line_control(), 0x1B);
    }
}

TEST_F(PortSetup, RatesWhoseDivisorDoesNotFitAreRefusedWithoutTouchingTheUart) {
    ASSERT_EQ(serial_select_port(2), 0);
    sim::clear_timeline();
    // The divisor has to lie in 1 to 65535. Rate 1 would need 115200, which is too large, and
    // 115201 would give 0; zero and negative rates have no divisor at all.
    for (int32_t rate : {0, 1, -1, -2400, 115201, 230400, 2147483647}) {
        EXPECT_EQ(serial_set_baud(rate), -1) << rate;
    }
    EXPECT_TRUE(sim::timeline().empty());
}

TEST_F(PortSetup, RateAndFormatNeedASelectedPort) {
    EXPECT_EQ(serial_set_baud(2400), -1);
    EXPECT_EQ(serial_set_baud(0), -1);
    EXPECT_EQ(serial_set_format(PARITY_NONE, 8, 1), -1);
    EXPECT_TRUE(sim::timeline().empty());
}

// Line control is the parity bits, plus 0x04 for two stop bits, plus the data bits less 5. Odd
// parity with 7 data bits and 2 stop bits is 0x08 + 0x04 + 0x02 = 0x0E.
struct FormatCase {
    int16_t parity, data_bits, stop_bits;
    int line_control; // -1: refused
};

TEST_F(PortSetup, FormatWritesTheWholeLineControlRegister) {
    const FormatCase cases[] = {
        {PARITY_NONE, 8, 1, 0x03}, {PARITY_EVEN, 7, 1, 0x1A}, {PARITY_ODD, 7, 2, 0x0E},
        {PARITY_NONE, 5, 2, 0x04}, {PARITY_EVEN, 8, 2, 0x1F}, {PARITY_ODD, 6, 1, 0x09},
        {0x28, 8, 1, -1},          {0x38, 8, 1, -1},          {PARITY_NONE, 4, 1, -1},
        {PARITY_NONE, 9, 1, -1},   {PARITY_NONE, 8, 0, -1},   {PARITY_NONE, 8, 3, -1},
    };
    for (const FormatCase& c : cases) {
        start(sim::Config{});
        ASSERT_EQ(serial_select_port(1), 0);
        sim::uart(COM1_BASE).write(3, 0x80); // DLAB left set: the write clears it
        sim::clear_timeline();
        int16_t result = serial_set_format(c.parity, c.data_bits, c.stop_bits);
        if (c.line_control < 0) {
            EXPECT_EQ(result, -1);
            // A refused format must leave no event at all, not even a read of line control.
            EXPECT_TRUE(sim::timeline().empty());
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(values_written(COM1_BASE + 3), std::vector<uint8_t>{uint8_t(c.line_control)});
        EXPECT_FALSE(writes_to(COM1_BASE + 3).front().interrupts_enabled);
    }
}

TEST_F(PortSetup, OpenRaisesTheLinesEnablesReceiveAndHooksBothVectors) {
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    model::Uart8250& uart = sim::uart(COM2_BASE);
    // 0x0B is DTR (0x01), RTS (0x02) and OUT2 (0x08); without OUT2 the UART's interrupt would not
    // reach the controller.
    EXPECT_EQ(uart.modem_control() & 0x0B, 0x0B);
    EXPECT_EQ(uart.interrupt_enable(), 0x01);
    EXPECT_EQ(sim::vector(0x0B), vector_of(serial_isr));
    EXPECT_EQ(sim::vector(0x0C), vector_of(serial_isr));
    EXPECT_EQ(saved_vector_0b, sim::bios_vector(0x0B));
    EXPECT_EQ(saved_vector_0c, sim::bios_vector(0x0C));
    EXPECT_TRUE(sim::interrupts_enabled());

    // OUT2, interrupt enable and the mask are written with interrupts off;
    // DTR and RTS come after, with interrupts on.
    auto mcr = writes_to(COM2_BASE + 4);
    ASSERT_EQ(mcr.size(), 2u);
    EXPECT_EQ(mcr[0].value & 0x08, 0x08);
    EXPECT_FALSE(mcr[0].interrupts_enabled);
    EXPECT_EQ(mcr[1].value & 0x0B, 0x0B);
    EXPECT_TRUE(mcr[1].interrupts_enabled);
    EXPECT_FALSE(writes_to(0x21).back().interrupts_enabled);
    // Compares the last hooking of 0x0C with the first write that enables the receive interrupt,
    // so both vectors must be settled by then if 0x0B is hooked first.
    EXPECT_LT(last_index(sim::timeline(), EventKind::VectorSet, 0x0C),
              first_index(sim::timeline(), EventKind::PortWrite, COM2_BASE + 1, 0x01))
        << "the handler is in place before the port may interrupt";
}

struct MaskCase {
    int com;
    uint16_t base;
    uint8_t cleared_bit;
};

TEST_F(PortSetup, ControllerLineChosenByBaseAddressAlone) {
    const MaskCase cases[] = {
        {1, 0x3F8, 0x10}, // IRQ4
        {2, 0x2F8, 0x08}, // IRQ3
        {1, 0x2E8, 0x08}, // a COM1 elsewhere is served on IRQ3
        {2, 0x3E8, 0x08},
    };
    for (const MaskCase& c : cases) {
        sim::Config config;
        // The two extra UARTs give the unusual base addresses something to answer there; the BIOS
        // words below decide which base each port number gets.
        config.uarts = {board::STANDARD_COM1, board::STANDARD_COM2, {0x2E8, 3}, {0x3E8, 4}};
        config.bios_com1 = c.com == 1 ? c.base : COM1_BASE;
        config.bios_com2 = c.com == 2 ? c.base : COM2_BASE;
        config.pic_mask = 0xFF;
        start(config);
        ASSERT_EQ(serial_open(static_cast<int16_t>(c.com), 2400, PARITY_NONE, 8, 1), 0);
        EXPECT_EQ(sim::pic_mask(), uint8_t(0xFF & ~c.cleared_bit)) << std::hex << c.base;
    }
}

TEST_F(PortSetup, OpenFailingAtTheFormatHasSelectedAndProgrammedButHookedNothing) {
    // Nine data bits are refused after the port and the rate have gone through, so the divisor is
    // already 115200 / 2400 = 48. This failure is reported as 1, not -1.
    EXPECT_EQ(serial_open(2, 2400, PARITY_NONE, 9, 1), 1);
    EXPECT_EQ(port_base, COM2_BASE);
    EXPECT_EQ(sim::uart(COM2_BASE).divisor(), 48);
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
    EXPECT_EQ(sim::pic_mask(), sim::Config{}.pic_mask);
    EXPECT_EQ(sim::uart(COM2_BASE).interrupt_enable(), 0);
}

TEST_F(PortSetup, OpeningTwiceKeepsTheHandlersSavedByTheFirstOpening) {
    ASSERT_EQ(serial_open(2, 2400, PARITY_NONE, 8, 1), 0);
    ASSERT_EQ(serial_open(2, 9600, PARITY_NONE, 8, 1), 0);
    // The second opening finds the driver's own handler in the vectors. Saving that over the BIOS
    // values would make the close below put the handler back instead of the BIOS routine.
    EXPECT_EQ(saved_vector_0b, sim::bios_vector(0x0B));
    EXPECT_EQ(saved_vector_0c, sim::bios_vector(0x0C));
    serial_close(0);
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
}

TEST_F(PortSetup, OpeningEmptiesWhatAnEarlierOpeningLeftInTheBuffer) {
    ASSERT_EQ(serial_open(2, 2400, PARITY_NONE, 8, 1), 0);
    // These bytes are left unread on purpose. Closing does not discard them, so the empty read at
    // the end is the work of the second opening.
    sim::receive_now("old");
    serial_close(0);
    ASSERT_EQ(serial_open(2, 2400, PARITY_NONE, 8, 1), 0);
    EXPECT_EQ(serial_getc(), NO_BYTE);
}

} // namespace
