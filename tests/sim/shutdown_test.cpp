// Taking the port down, and the modem lines.
#include <gtest/gtest.h>

#include "serial/serial.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

// Each test opens a simulated COM port through the driver, takes it down or changes its modem
// lines, and reads the outcome from the simulated UART, the 8259 mask, the vector table or the
// event timeline. State checks show where things ended; the timeline shows in which order they got
// there. Tests that look at order clear the timeline after opening, so that the writes made by the
// opening cannot match.
class Shutdown : public SimTest {
protected:
    void open_port(int16_t com) { ASSERT_EQ(serial_open(com, 2400, PARITY_NONE, 8, 1), 0); }
};

TEST_F(Shutdown, CloseWithoutKeepingLinesHangsUpAndGivesTheVectorsBack) {
    for (int16_t com : {1, 2}) {
        start(sim::Config{});
        open_port(com);
        uint16_t base = com == 1 ? COM1_BASE : COM2_BASE;
        sim::clear_timeline();
        serial_close(0);
        model::Uart8250& uart = sim::uart(base);
        EXPECT_EQ(uart.modem_control(), 0x02) << "DTR dropped, RTS raised, OUT2 off";
        EXPECT_EQ(uart.interrupt_enable(), 0x00);
        // Bits 3 and 4 are IRQ3 and IRQ4, so 0x18 covers COM2 and COM1 whichever port this round
        // opened.
        EXPECT_EQ(sim::pic_mask() & 0x18, 0x18) << "both lines masked, whichever was used";
        EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
        EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
    }
}

TEST_F(Shutdown, CloseRunsInItsFixedOrder) {
    open_port(2);
    sim::clear_timeline();
    serial_close(0);
    const auto& t = sim::timeline();
    long mask = first_index(t, EventKind::PortWrite, 0x21);
    long ier = first_index(t, EventKind::PortWrite, COM2_BASE + 1, 0x00);
    // The search names no value, so it finds the first write to the modem control register,
    // whatever else that write changes. The two searches below look for the last 0x00 and the last
    // 0x02, and the strict comparisons then prove three separate writes.
    long out2_off = first_index(t, EventKind::PortWrite, COM2_BASE + 4);
    long hang_up = last_index(t, EventKind::PortWrite, COM2_BASE + 4, 0x00);
    long rts = last_index(t, EventKind::PortWrite, COM2_BASE + 4, 0x02);
    long vec_b = first_index(t, EventKind::VectorSet, 0x0B);
    long vec_c = first_index(t, EventKind::VectorSet, 0x0C);
    // A search that finds nothing gives -1. With mask at 0 or above, the chain of strict
    // comparisons also proves that each later event was found.
    ASSERT_GE(mask, 0);
    EXPECT_LT(mask, ier);
    EXPECT_LT(ier, out2_off);
    EXPECT_LT(out2_off, hang_up);
    EXPECT_LT(hang_up, rts);
    EXPECT_LT(rts, vec_b);
    EXPECT_LT(vec_b, vec_c);
    // Interrupts are off for the three writes that stop the port, on for
    // the modem lines.
    EXPECT_FALSE(t[mask].interrupts_enabled);
    EXPECT_FALSE(t[ier].interrupts_enabled);
    EXPECT_FALSE(t[out2_off].interrupts_enabled);
    EXPECT_EQ(t[out2_off].value & 0x08, 0);
    EXPECT_TRUE(t[hang_up].interrupts_enabled);
    EXPECT_TRUE(t[rts].interrupts_enabled);
}

TEST_F(Shutdown, CloseKeepingLinesLeavesDtrAndRaisesRts) {
    open_port(2);
    // RTS is lowered first, 0x0B to 0x09, so that finding it raised afterwards can only be the
    // work of the close.
    serial_set_rts(0);
    serial_close(1);
    uint8_t mcr = sim::uart(COM2_BASE).modem_control();
    EXPECT_EQ(mcr & 0x01, 0x01) << "DTR as it was";
    EXPECT_EQ(mcr & 0x02, 0x02) << "RTS raised";
    EXPECT_EQ(mcr & 0x08, 0x00) << "OUT2 off";
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
}

TEST_F(Shutdown, ModemLinesChangeOneBitAtATime) {
    open_port(2);
    uint8_t before = sim::uart(COM2_BASE).modem_control(); // 0x0B
    serial_set_rts(1);
    EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), before);
    serial_set_dtr(0);
    // From 0x0B the register goes to 0x0A, then 0x08, then 0x09. OUT2 (0x08) stays set throughout,
    // as the port needs it to interrupt.
    EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), before & 0xFE);
    serial_set_rts(0);
    EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), before & 0xFC);
    serial_set_dtr(5); // any non-zero flag raises
    EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), (before & 0xFC) | 0x01);
}

TEST_F(Shutdown, StoppedPortKeepsWhatArrivedAndTakesNoMore) {
    open_port(2);
    sim::receive_now("ok");
    serial_stop(1);
    sim::receive_now("late");
    EXPECT_EQ(serial_getc(), 'o');
    EXPECT_EQ(serial_getc(), 'k');
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::vector(0x0B), vector_of(serial_isr)) << "stopping does not unhook";
}

TEST_F(Shutdown, SecondCloseInstallsTheSameSavedHandlersAgain) {
    open_port(2);
    serial_close(0);
    serial_close(0);
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
}

TEST_F(Shutdown, CloseWithoutAnyOpeningLeavesTheVectorsAlone) {
    ASSERT_EQ(serial_select_port(2), 0);
    serial_close(0);
    // Comparing values alone would not notice a close that wrote the same BIOS handlers back; the
    // missing event shows that 0x0B was not written at all.
    EXPECT_EQ(first_index(sim::timeline(), EventKind::VectorSet, 0x0B), -1);
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
}

TEST_F(Shutdown, ExitPathGivesBackVectorsThatWereLeftHooked) {
    open_port(1);
    serial_release_at_exit();
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
    EXPECT_EQ(sim::uart(COM1_BASE).interrupt_enable(), 0x00);
    EXPECT_EQ(sim::pic_mask() & 0x18, 0x18);
    sim::clear_timeline();
    serial_release_at_exit(); // nothing left to do
    // An empty timeline means the second call did not even touch a port or the interrupt flag.
    EXPECT_TRUE(sim::timeline().empty());
}

} // namespace
