// The serial library on Linux, against modemsim on a pty: transmit and
// the modem's answer, a dial and its outcome, timed waits, a burst, modem
// status, and a far end that goes away.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "log/log.h"
#include "modemsim_process.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

class LibraryOnLinux : public ::testing::Test {
protected:
    void open_port(const ModemSimProcess& modem) {
        setenv("TOLLSPOT_COM2", modem.device().c_str(), 1);
        setenv("TOLLSPOT_LOCK_DIR", locks.path().c_str(), 1);
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }
    void TearDown() override {
        serial_close(0);
        trace_clear();
    }
    std::string script(const std::string& text) {
        std::string path = locks.file("modem.script");
        std::ofstream(path) << text;
        return path;
    }
    TempDir locks;
};

TEST_F(LibraryOnLinux, SendsACommandAndWaitsForOk) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    serial_puts(2, "AT\r");
    EXPECT_EQ(wait_for_text(2, "OK", 5, 0), 0);
    EXPECT_TRUE(modem.wait_log("command AT -> OK"));
    // The CR LF after OK is left for the caller.
    EXPECT_EQ(serial_getc_timeout(2, 5), '\r');
    EXPECT_EQ(serial_getc_timeout(2, 5), '\n');
}

TEST_F(LibraryOnLinux, WaitForTextTimesOutWhenTheModemIsSilent) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(wait_for_text(2, "CONNECT", 1, 0), 1);
    EXPECT_EQ(trace_head, nullptr);
}

TEST_F(LibraryOnLinux, GetcTimeoutReturnsNoByteWhenNothingCame) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(serial_getc_timeout(2, 1), NO_BYTE);
}

TEST_F(LibraryOnLinux, BurstArrivesWholeAndInOrder) {
    // Just under the ring buffer's size, taken out only once it is all in.
    std::string burst;
    for (int i = 0; i < 16000; ++i) {
        burst += static_cast<char>('a' + i % 26);
    }
    ModemSimProcess modem({"--pty", "--no-ring", "--script", script("wait 100\nsend " + burst + "\n")});
    open_port(modem);
    wait_seconds(1);
    std::string received;
    for (int16_t byte; (byte = serial_getc_timeout(2, 1)) != NO_BYTE;) {
        received += static_cast<char>(byte);
    }
    EXPECT_EQ(received.size(), burst.size());
    EXPECT_EQ(received, burst);
}

TEST_F(LibraryOnLinux, PtyLinesReadAsAModemWithoutACall) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(serial_carrier(), 0);
    EXPECT_EQ(serial_ringing(), 0);
    EXPECT_EQ(serial_putc('A'), 0); // CTS reads on
}

TEST_F(LibraryOnLinux, FarEndGoneEndsWaitsByTheirLimits) {
    ModemSimProcess modem({"--pty", "--no-ring", "--script", script("wait 200\nhangup\n")});
    open_port(modem);
    ASSERT_TRUE(modem.wait_log("exit: script hung up"));
    EXPECT_EQ(wait_for_text(2, "RING", 1, 0), 1);
    EXPECT_EQ(serial_getc_timeout(2, 0), NO_BYTE);
    EXPECT_EQ(serial_putc('A'), 1); // CTS reads off: given up, not hung
    EXPECT_EQ(serial_carrier(), 0);
}

// A client's dial: the command, then a wait for CONNECT or one of the
// ways a dial fails; in data mode the far end answers back.
TEST_F(LibraryOnLinux, DialsAndTalksInDataMode) {
    ModemSimProcess modem({"--pty", "--no-ring", "--dial-delay", "0.2", "--remote-echo"});
    open_port(modem);
    serial_puts(2, "ATDT5551234\r");
    ASSERT_EQ(wait_for_text(2, "CONNECT 19200\r\n", 5, 0), 0);
    serial_puts(2, "hello");
    EXPECT_EQ(wait_for_text(2, "hello", 5, 0), 0);
    EXPECT_TRUE(modem.wait_log("dial -> CONNECT 19200"));
}

TEST_F(LibraryOnLinux, TellsWhichWayADialEnded) {
    ModemSimProcess modem({"--pty", "--no-ring", "--dial-delay", "0.2", "--dial-result", "busy"});
    open_port(modem);
    for (const char* text : {"CONNECT", "BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER"}) {
        ASSERT_EQ(trace_add(text), 0);
    }
    serial_puts(2, "ATDT5551234\r");
    ASSERT_EQ(wait_for_traces(2, 5, 0), 0);
    EXPECT_NE(trace_hit("BUSY"), 0);
    EXPECT_EQ(trace_hit("CONNECT"), 0);
}

TEST_F(LibraryOnLinux, LogAppendsToItsFile) {
    std::string path = locks.file("serial.log");
    ASSERT_EQ(log_open(path.c_str()), 0);
    log_file_level = 3;
    log_screen_level = -10;
    log_text(3, "dialing");
    log_value(1, "rate=", 19200);
    EXPECT_EQ(read_whole_file(path), "  dialing\r\nrate=19200\r\n");
}

} // namespace
