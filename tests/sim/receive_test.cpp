// The receive interrupt handler, the ring buffer and draining it.
#include <gtest/gtest.h>

#include <string>

#include "serial/driver_state.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

// Checks the path of received bytes from the simulated UART through the interrupt handler and the
// ring buffer to serial_getc and serial_drain. The handler stores bytes and notes overflows
// without printing, and the main flow prints the reports later, when it reads a byte or stops the
// port. Each test starts with port 2 open and an empty timeline. Bytes left unread stay in the
// buffer, so the order of receiving, reading and closing decides what a test sees.
class ReceivePath : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
        sim::clear_timeline();
    }

    // Makes bytes 0, 7, 14 and so on, modulo 251. That period does not divide the buffer size, so
    // data shifted by a whole bufferful does not match. The offset continues the sequence from one
    // chunk to the next.
    static std::string pattern(size_t n, size_t offset = 0) {
        std::string bytes;
        for (size_t i = 0; i < n; ++i) {
            bytes.push_back(static_cast<char>((i + offset) * 7 % 251));
        }
        return bytes;
    }

    // Reads until the buffer is empty. The variable is wider than a byte so that 0xFF stays 255
    // and is not mistaken for NO_BYTE. Each call may also print one pending overflow report, so
    // this can add to the screen text.
    static std::string take_all() {
        std::string bytes;
        int16_t byte;
        while ((byte = serial_getc()) != NO_BYTE) {
            bytes.push_back(static_cast<char>(byte));
        }
        return bytes;
    }
};

TEST_F(ReceivePath, EveryByteValueComesOutAsReceived) {
    std::string all;
    for (int v = 0; v < 256; ++v) {
        all.push_back(static_cast<char>(v));
    }
    sim::receive_now(all);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(serial_getc(), v) << "0xFF is a byte, not NO_BYTE; NUL is a byte too";
    }
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::uart(COM2_BASE).overruns(), 0u);
}

TEST_F(ReceivePath, HandlerRunsWithInterruptsOffAndEndsWithEndOfInterrupt) {
    sim::receive_now("A");
    const auto& t = sim::timeline();
    long taken = first_index(t, EventKind::InterruptTaken);
    long ident = first_index(t, EventKind::PortRead, COM2_BASE + 2);
    long data = first_index(t, EventKind::PortRead, COM2_BASE + 0);
    long eoi = first_index(t, EventKind::PortWrite, 0x20, 0x20);
    // first_index gives -1 for an event that is not found, so this check and the rising chain
    // after it also prove that all four events took place.
    ASSERT_GE(taken, 0);
    EXPECT_EQ(t[taken].vector, 0x0B) << "COM2 at 0x2F8 interrupts on IRQ3";
    EXPECT_LT(taken, ident);
    EXPECT_LT(ident, data);
    EXPECT_LT(data, eoi);
    for (long i : {ident, data, eoi}) {
        EXPECT_FALSE(t[i].interrupts_enabled) << sim::describe(t[i]);
    }
    EXPECT_TRUE(sim::interrupts_enabled());
}

TEST_F(ReceivePath, InterruptWithoutReceivedDataGetsOnlyTheEndOfInterrupt) {
    sim::pulse_irq(3);
    const auto& t = sim::timeline();
    EXPECT_GE(first_index(t, EventKind::PortRead, COM2_BASE + 2), 0);
    EXPECT_EQ(first_index(t, EventKind::PortRead, COM2_BASE + 0), -1);
    EXPECT_GE(first_index(t, EventKind::PortWrite, 0x20, 0x20), 0);
    EXPECT_EQ(serial_getc(), NO_BYTE);
}

TEST_F(ReceivePath, OrderHoldsAcrossTheWrapAndIndicesReturnToZero) {
    std::string sent;
    std::string got;
    // Four rounds of 4096 bytes in and out: 16384 in all.
    for (int round = 0; round < 4; ++round) {
        std::string chunk = pattern(4096, round * 4096);
        sim::receive_now(chunk);
        sent += chunk;
        got += take_all();
    }
    EXPECT_EQ(got, sent);
    // The 16384 bytes are exactly one trip round the array, so both indices are back where they
    // started.
    EXPECT_EQ(uint16_t(rx_head), 0);
    EXPECT_EQ(uint16_t(rx_tail), 0);

    // Across the end of the array with bytes waiting on both sides of it.
    sim::receive_now(pattern(16000));
    EXPECT_EQ(take_all().size(), 16000u);
    std::string straddling = pattern(1000, 3);
    sim::receive_now(straddling);
    // The read index stands at 16000 and the write index has gone on to 17000 - 16384 = 616.
    EXPECT_LT(uint16_t(rx_head), uint16_t(rx_tail)) << "the write index has wrapped";
    EXPECT_EQ(take_all(), straddling);
}

TEST_F(ReceivePath, BufferHoldsSixteenThousandThreeHundredEightyThreeUnreadBytes) {
    // One slot always stays free, because a write index that caught up with the read index would
    // look the same as an empty buffer.
    std::string held = pattern(RX_BUFFER_SIZE - 1);
    sim::receive_now(held);
    EXPECT_EQ(take_all(), held);
    EXPECT_EQ(sim::stdout_text(), "");
}

TEST_F(ReceivePath, ByteIntoAFullBufferEmptiesItAndIsReportedOnceByTheMainFlow) {
    sim::receive_now(pattern(RX_BUFFER_SIZE - 1));
    // X is the 16384th unread byte. It is lost together with the 16383 before it, and reception
    // starts again from an empty buffer.
    sim::receive_now("X"); // into the full buffer
    EXPECT_EQ(sim::stdout_text(), "") << "the handler never prints";

    EXPECT_EQ(serial_getc(), NO_BYTE) << "the buffer reads as empty";
    EXPECT_EQ(sim::stdout_text(), OVERFLOW_REPORT);
    long report = output_index(OVERFLOW_REPORT);
    ASSERT_GE(report, 0);
    EXPECT_TRUE(sim::timeline()[report].interrupts_enabled) << "made by the main flow";
    EXPECT_GT(report, last_index(sim::timeline(), EventKind::PortWrite, 0x20, 0x20))
        << "after the handler's end of interrupt";

    sim::receive_now("Z");
    EXPECT_EQ(serial_getc(), 'Z') << "reception went on";
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::stdout_text(), OVERFLOW_REPORT) << "reported once only";
}

TEST_F(ReceivePath, FloodLeavesItsNewestBytesInOrderWithAReportPerBufferful) {
    // Two bufferfuls overflow twice; the 100 bytes after are what is left.
    std::string flood = pattern(2 * RX_BUFFER_SIZE + 100);
    sim::receive_now(flood);
    // Every 16384th unread byte empties the buffer and is itself dropped, so what survives starts
    // right after the second such byte. Reading the 100 bytes takes more than two calls, enough to
    // print both reports.
    EXPECT_EQ(take_all(), flood.substr(2 * RX_BUFFER_SIZE));
    EXPECT_EQ(sim::stdout_text(), std::string(OVERFLOW_REPORT) + OVERFLOW_REPORT);
    EXPECT_EQ(sim::uart(COM2_BASE).overruns(), 0u);
}

TEST_F(ReceivePath, PendingReportsAreMadeOneACall) {
    // The last byte is the one that causes the third overflow, so the buffer is empty when Z
    // arrives.
    sim::receive_now(pattern(3 * RX_BUFFER_SIZE)); // three overflows, none reported yet
    sim::receive_now("Z");
    EXPECT_EQ(serial_getc(), 'Z');
    EXPECT_EQ(sim::stdout_text(), OVERFLOW_REPORT) << "one, then the byte";
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::stdout_text(), std::string(OVERFLOW_REPORT) + OVERFLOW_REPORT);
    serial_close(0);
    EXPECT_EQ(sim::stdout_text(), std::string(OVERFLOW_REPORT) + OVERFLOW_REPORT + OVERFLOW_REPORT)
        << "the last one when the port stops";
}

TEST_F(ReceivePath, OverflowsStillUnreportedAreReportedWhenThePortStops) {
    sim::receive_now(pattern(RX_BUFFER_SIZE - 1));
    // X overflows the full buffer and Y is stored in the emptied one, which leaves one report and
    // one byte outstanding at the close.
    sim::receive_now("XY");
    serial_close(0);
    EXPECT_EQ(sim::stdout_text(), OVERFLOW_REPORT);
    EXPECT_EQ(serial_getc(), 'Y') << "the byte after the overflow is still there";
    EXPECT_EQ(sim::stdout_text(), OVERFLOW_REPORT) << "reported once only";
}

TEST_F(ReceivePath, DrainWithoutEchoEmptiesSilently) {
    sim::receive_now("CR\r\nLF");
    serial_drain(2, 0);
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::stdout_text(), "");
}

TEST_F(ReceivePath, DrainWithEchoPrintsEachByteOnceInOrder) {
    // The length is given because the text has a NUL inside, where a plain C string would end
    // after the first a.
    std::string bytes("a\0b\r\n\xff", 6);
    sim::receive_now(bytes);
    serial_drain(99, 0x80); // any port number; any non-zero flag
    EXPECT_EQ(sim::stdout_text(), bytes);
    EXPECT_EQ(serial_getc(), NO_BYTE);
}

TEST_F(ReceivePath, BytesWaitAtTheUartWhileInterruptsAreOffAndOverrunBeyondOne) {
    // The UART holds a single received byte, so a waits there and b is lost. Nothing gets to the
    // buffer until the handler can run.
    interrupts_off();
    sim::receive_now("ab"); // b overruns a, as on the chip
    EXPECT_EQ(serial_getc(), NO_BYTE);
    interrupts_on();        // the pending interrupt is taken now
    EXPECT_EQ(serial_getc(), 'a');
    EXPECT_EQ(serial_getc(), NO_BYTE);
    EXPECT_EQ(sim::uart(COM2_BASE).overruns(), 1u);
}

} // namespace
