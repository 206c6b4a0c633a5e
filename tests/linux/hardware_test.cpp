// The hardware layer on Linux, on a pty of the test's own: the interrupt
// gate, the modem lines a pty has, the line settings and giving the
// device back.
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "modemsim_process.h"
#include "serial/hardware/hal.h"
#include "serial/serial.h"
#include "serial/hardware/registers.h"

using testing_support::file_bytes;
using testing_support::ScratchDir;

namespace {

const uint16_t COM2 = COM2_STANDARD_BASE;

int handler_runs = 0;
uint8_t last_byte = 0;

void counting_handler() {
    if ((port_in(COM2 + UART_IIR) & IIR_ID_MASK) == IIR_RX_DATA) {
        last_byte = port_in(COM2 + UART_DATA);
    }
    ++handler_runs;
    port_out(PIC_COMMAND, PIC_EOI);
}

class HardwareOnLinux : public ::testing::Test {
protected:
    void SetUp() override {
        char name[64];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        device = name;
        setenv("TOLLSPOT_COM2", device.c_str(), 1);
        setenv("TOLLSPOT_LOCK_DIR", locks.path().c_str(), 1);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    termios line() {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
    // Writes a byte at the far end and waits until the tty has it (its
    // input queue is shared by every descriptor of the slave).
    void arrive(char byte) {
        ASSERT_EQ(write(master, &byte, 1), 1);
        int queued = 0;
        for (int waited = 0; waited < 30000 && queued == 0; waited += 1) {
            ioctl(slave, FIONREAD, &queued);
            if (queued == 0) {
                usleep(1000);
            }
        }
        ASSERT_GT(queued, 0);
    }
    int master = -1, slave = -1;
    std::string device;
    ScratchDir locks;
};

TEST_F(HardwareOnLinux, ReceivedByteRunsTheHandlerOnlyThroughAnOpenGate) {
    ASSERT_EQ(lookup_com_base(2), COM2);
    set_vector(VECTOR_IRQ3, vector_of(counting_handler));
    struct Gate {
        const char* closed_by;
        bool interrupts;
        uint8_t mask;
        uint8_t ier;
        uint8_t mcr;
    };
    const uint8_t open_mask = static_cast<uint8_t>(~PIC_IRQ3_BIT);
    const Gate closed[] = {
        {"interrupt flag", false, open_mask, IER_RX_DATA, MCR_OUT2},
        {"controller mask", true, 0xFF, IER_RX_DATA, MCR_OUT2},
        {"interrupt enable", true, open_mask, 0x00, MCR_OUT2},
        {"OUT2", true, open_mask, IER_RX_DATA, 0x00},
    };
    char next = 'a';
    for (const Gate& gate : closed) {
        SCOPED_TRACE(gate.closed_by);
        // Start from an open gate with nothing pending.
        port_out(COM2 + UART_IER, gate.ier);
        port_out(COM2 + UART_MCR, gate.mcr);
        port_out(PIC_MASK, gate.mask);
        if (!gate.interrupts) {
            interrupts_off();
        }
        handler_runs = 0;
        arrive(next);
        (void)port_in(COM2 + UART_LSR);
        EXPECT_EQ(handler_runs, 0);
        // Opening the gate delivers the byte that waited in the UART.
        port_out(COM2 + UART_IER, IER_RX_DATA);
        port_out(COM2 + UART_MCR, MCR_OUT2);
        port_out(PIC_MASK, open_mask);
        interrupts_on();
        EXPECT_EQ(handler_runs, 1);
        EXPECT_EQ(last_byte, static_cast<uint8_t>(next));
        ++next;
    }
    port_out(PIC_MASK, 0xFF);
    port_out(COM2 + UART_IER, 0);
    port_out(COM2 + UART_MCR, 0);
}

TEST_F(HardwareOnLinux, PtyHasCtsAndDsrButNoCarrier) {
    ASSERT_EQ(lookup_com_base(2), COM2);
    EXPECT_EQ(port_in(COM2 + UART_MSR) & 0xF0, MSR_CTS | 0x20);
}

TEST_F(HardwareOnLinux, DivisorAndLineControlReachTermios) {
    ASSERT_EQ(serial_open(2, 2400, PARITY_EVEN, 7, 2), 0);
    // A pty keeps the rate and the stop bits but forces CS8 without
    // parity; the mapping of those is checked in line_settings_test.
    termios t = line();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_lflag & ICANON);
    serial_close(0);
}

TEST_F(HardwareOnLinux, ClosingGivesTheDeviceBack) {
    termios before = line();
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    std::string lock = locks.file("LCK.." + device.substr(device.rfind('/') + 1));
    EXPECT_EQ(access(lock.c_str(), F_OK), 0);
    serial_close(0);
    EXPECT_NE(access(lock.c_str(), F_OK), 0);
    termios after = line();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // Opening again takes it anew.
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    EXPECT_EQ(access(lock.c_str(), F_OK), 0);
    serial_close(0);
}

TEST_F(HardwareOnLinux, MissingDeviceIsABiosWordOfZero) {
    setenv("TOLLSPOT_COM1", "/nonexistent/ttyS0", 1);
    EXPECT_EQ(lookup_com_base(1), 0);
    setenv("TOLLSPOT_COM1", "", 1);
    EXPECT_EQ(lookup_com_base(1), 0);
}

} // namespace

namespace {

TEST_F(HardwareOnLinux, SameDeviceAsTheOtherPortIsRefusedAndKeepsItsLock) {
    setenv("TOLLSPOT_COM1", device.c_str(), 1);
    ASSERT_EQ(lookup_com_base(2), COM2);
    EXPECT_EQ(lookup_com_base(1), 0);
    std::string lock = locks.file("LCK.." + device.substr(device.rfind('/') + 1));
    EXPECT_EQ(file_bytes(lock).size(), 11u);
}

} // namespace
