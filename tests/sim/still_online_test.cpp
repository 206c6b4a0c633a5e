// Stopping reception while the modem line stays up.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "serial/driver_state.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

struct LinesCase {
    const char* name;
    int16_t com;
    int16_t dtr;
    int16_t rts;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

const LinesCase LINES_CASES[] = {
    {"Com2BothLinesUp", 2, 1, 1},
    {"Com2DtrDown", 2, 0, 1},
    {"Com1RtsDown", 1, 1, 0},
    {"Com1BothDown", 1, 0, 0},
};

class StillOnline : public SimTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(StillOnline, StopsTheInterruptButKeepsLinesHandlerAndBufferedBytes) {
    const LinesCase& c = GetParam();
    uint16_t base = c.com == 1 ? COM1_BASE : COM2_BASE;
    ASSERT_EQ(serial_open(c.com, 19200, PARITY_NONE, 8, 1), 0);
    hw_vector ours_0b = sim::vector(0x0B), ours_0c = sim::vector(0x0C);
    ASSERT_NE(ours_0b, sim::bios_vector(0x0B));
    sim::receive_now("CONNECT", base);
    serial_set_dtr(c.dtr);
    serial_set_rts(c.rts);
    model::Uart8250& uart = sim::uart(base);
    uint8_t lines = uart.modem_control() & 0x03;
    std::string stdout_before = sim::stdout_text();
    sim::clear_timeline();

    serial_still_online();

    EXPECT_EQ(sim::stderr_text(), "\nStill online.\n");
    EXPECT_EQ(sim::stdout_text(), stdout_before) << "nothing on standard output";
    EXPECT_EQ(uart.modem_control() & 0x03, lines) << "DTR and RTS as they were";
    EXPECT_EQ(uart.modem_control() & 0x08, 0) << "OUT2 off";
    EXPECT_EQ(uart.interrupt_enable(), 0x00);
    EXPECT_EQ(sim::pic_mask() & 0x18, 0x18) << "IRQ3 and IRQ4 masked";
    EXPECT_EQ(sim::vector(0x0B), ours_0b) << "the handler stays installed";
    EXPECT_EQ(sim::vector(0x0C), ours_0c);
    EXPECT_EQ(saved_vector_0b, sim::bios_vector(0x0B));
    EXPECT_EQ(saved_vector_0c, sim::bios_vector(0x0C));
    EXPECT_EQ(first_index(sim::timeline(), EventKind::VectorSet, 0x0B), -1);
    EXPECT_EQ(first_index(sim::timeline(), EventKind::VectorSet, 0x0C), -1);
    // The notice comes once the port is stopped.
    long notice = output_index("Still online.");
    EXPECT_GT(notice, last_index(sim::timeline(), EventKind::PortWrite, base + 4));

    // No more arrives; what came before is still there.
    sim::receive_now("X", base);
    std::string taken;
    for (int16_t b; (b = serial_getc()) != NO_BYTE;) {
        taken.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(taken, "CONNECT");
}

INSTANTIATE_TEST_SUITE_P(StillOnline, StillOnline, ::testing::ValuesIn(LINES_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using StillOnlineThenClose = SimTest;

TEST_F(StillOnlineThenClose, ALaterCloseStillGivesTheVectorsBack) {
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    serial_still_online();
    serial_close(0);
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
    EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), 0x02) << "hung up, RTS raised";
}

} // namespace
