// Carrier detect and ring indicator: the modem status bits in place.
#include <gtest/gtest.h>

#include "serial/serial.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;

// Checks the driver's carrier and ringing queries against a simulated UART whose inputs the tests
// set directly. The setup opens port 2 first, so the queries have a port to read. A result is the
// status bit in its place, 128 or 64, and not 1. The recorded timeline shows what each query cost
// on the bus.
class ModemStatus : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }
};

TEST_F(ModemStatus, EachQueryReturnsItsOwnBitWhateverTheOtherInputs) {
    model::Uart8250& uart = sim::uart(COM2_BASE);
    // Every combination of the four inputs.
    for (int inputs = 0; inputs < 16; ++inputs) {
        // Inputs 5, for example, turns on DCD and CTS: carrier reads 128 and ringing 0.
        bool dcd = inputs & 1, ri = inputs & 2, cts = inputs & 4, dsr = inputs & 8;
        uart.set_dcd(dcd);
        uart.set_ri(ri);
        uart.set_cts(cts);
        uart.set_dsr(dsr);
        // Forgets the events recorded so far, so the counts below cover the two queries alone.
        sim::clear_timeline();

        EXPECT_EQ(serial_carrier(), dcd ? 128 : 0) << "inputs " << inputs;
        EXPECT_EQ(serial_ringing(), ri ? 64 : 0) << "inputs " << inputs;
        EXPECT_EQ(reads_of(COM2_BASE + 6).size(), 2u) << "one modem status read each";
        EXPECT_EQ(sim::timeline().size(), 2u) << "and nothing else";
    }
}

TEST_F(ModemStatus, FollowsTheLineAsItChanges) {
    model::Uart8250& uart = sim::uart(COM2_BASE);
    uart.set_dcd(true);
    EXPECT_EQ(serial_carrier(), 128);
    EXPECT_EQ(serial_carrier(), 128) << "a steady line reads the same again";
    uart.set_dcd(false);
    EXPECT_EQ(serial_carrier(), 0);
    uart.set_ri(true);
    EXPECT_EQ(serial_ringing(), 64);
    uart.set_ri(false);
    EXPECT_EQ(serial_ringing(), 0);
}

} // namespace
