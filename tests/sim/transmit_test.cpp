// Sending with CTS handshake: the two bounded waits of serial_putc counted
// in register reads, serial_puts, and the modem lines a byte raises again.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "serial/serial.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

constexpr uint16_t DATA = COM2_BASE + 0;
constexpr uint16_t MCR = COM2_BASE + 4;
constexpr uint16_t LSR = COM2_BASE + 5;
constexpr uint16_t MSR = COM2_BASE + 6;
constexpr long LIMIT = 65535;
constexpr long NEVER = -1;

class Transmit : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
        sim::clear_timeline();
    }

    model::Uart8250& uart() { return sim::uart(COM2_BASE); }

    // CTS comes on just before the modem status read numbered `cts_at`
    // (1 = the first), and a held transmitter is let go just before the
    // line status read numbered `thre_at`; NEVER leaves them as they are.
    void change_at_reads(long cts_at, long thre_at) {
        sim::on_port_read([this, cts_at, thre_at, msr = 0L, lsr = 0L](uint16_t port) mutable {
            if (port == MSR && ++msr == cts_at) {
                uart().set_cts(true);
            }
            if (port == LSR && ++lsr == thre_at) {
                uart().hold_transmitter(false);
            }
        });
    }

    void TearDown() override {
        sim::on_port_read({});
        SimTest::TearDown();
    }
};

struct PutcCase {
    const char* name;
    long cts_at;       // modem status read at which CTS comes on; 1: on from the start
    bool held;         // transmitter not ready at first
    long thre_at;      // line status read at which it becomes ready
    int16_t result;
    long msr_reads;
    long lsr_reads;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const PutcCase& c, std::ostream* os) {
    *os << c.name;
}

const PutcCase PUTC_CASES[] = {
    {"CtsNeverOn", NEVER, false, NEVER, 1, LIMIT, 0},
    {"CtsOnAtTheLastRead", LIMIT, false, NEVER, 0, LIMIT, 1},
    {"TransmitterNeverReady", 1, true, NEVER, 1, 1, LIMIT},
    {"TransmitterReadyAtTheLastRead", 1, true, LIMIT, 0, 1, LIMIT},
    {"BothReadyAtOnce", 1, false, NEVER, 0, 1, 1},
};

class PutcWaits : public Transmit, public ::testing::WithParamInterface<PutcCase> {};

TEST_P(PutcWaits, CountsItsReadsAndSendsOnlyWhenBothWaitsSucceed) {
    const PutcCase& c = GetParam();
    uart().hold_transmitter(c.held);
    change_at_reads(c.cts_at, c.thre_at);

    EXPECT_EQ(serial_putc(0x5A), c.result);

    EXPECT_EQ(static_cast<long>(reads_of(MSR).size()), c.msr_reads);
    EXPECT_EQ(static_cast<long>(reads_of(LSR).size()), c.lsr_reads);
    const auto& t = sim::timeline();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front().kind, EventKind::PortWrite);
    EXPECT_EQ(t.front().port, MCR);
    EXPECT_EQ(t.front().value, 0x0B) << "the whole register: DTR, RTS, OUT2";
    EXPECT_EQ(writes_to(MCR).size(), 1u);
    EXPECT_EQ(uart().modem_control(), 0x0B);
    for (const sim::Event& e : t) {
        if (e.kind == EventKind::PortRead || e.port == MCR) {
            EXPECT_TRUE(e.interrupts_enabled) << sim::describe(e);
        }
    }

    bool sent = c.result == 0;
    EXPECT_EQ(values_written(DATA), sent ? std::vector<uint8_t>{0x5A} : std::vector<uint8_t>{});
    EXPECT_EQ(sim::transmitted(COM2_BASE), sent ? std::vector<uint8_t>{0x5A} : std::vector<uint8_t>{});
    long off = first_index(t, EventKind::InterruptsOff);
    if (!sent) {
        EXPECT_EQ(off, -1) << "interrupts stay on when nothing is written";
        return;
    }
    // Interrupts off around the write of the byte and nothing else.
    long write = first_index(t, EventKind::PortWrite, DATA);
    EXPECT_EQ(off, write - 1);
    EXPECT_EQ(last_index(t, EventKind::InterruptsOff), off);
    EXPECT_EQ(first_index(t, EventKind::InterruptsOn), write + 1);
    EXPECT_EQ(last_index(t, EventKind::InterruptsOn), write + 1);
    EXPECT_FALSE(t[write].interrupts_enabled);
}

INSTANTIATE_TEST_SUITE_P(Transmit, PutcWaits, ::testing::ValuesIn(PUTC_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transmit, NextByteRaisesTheLinesAClientLowered) {
    uart().set_cts(true);
    struct Lowering {
        void (*lower)();
        uint8_t before;
    };
    const Lowering cases[] = {
        {[] { serial_set_dtr(0); }, 0x0A},
        {[] { serial_set_rts(0); }, 0x09},
        {[] { serial_set_dtr(0); serial_set_rts(0); }, 0x08},
    };
    for (const Lowering& c : cases) {
        c.lower();
        ASSERT_EQ(uart().modem_control(), c.before);
        sim::clear_timeline();
        EXPECT_EQ(serial_putc('x'), 0);
        long raise = first_index(sim::timeline(), EventKind::PortWrite, MCR, 0x0B);
        EXPECT_EQ(raise, 0) << "raised before the first status read";
        EXPECT_LT(raise, first_index(sim::timeline(), EventKind::PortRead, MSR));
        EXPECT_EQ(uart().modem_control(), 0x0B);
    }
}

TEST_F(Transmit, PutsWithCtsOffGivesUpOnEveryByteAndSendsNothing) {
    serial_puts(2, "ATZ");
    EXPECT_EQ(static_cast<long>(reads_of(MSR).size()), 3 * LIMIT);
    EXPECT_EQ(values_written(MCR), (std::vector<uint8_t>{0x0B, 0x0B, 0x0B}));
    EXPECT_TRUE(reads_of(LSR).empty());
    EXPECT_TRUE(writes_to(DATA).empty());
    EXPECT_TRUE(sim::transmitted(COM2_BASE).empty());
    EXPECT_EQ(sim::stdout_text() + sim::stderr_text(), "") << "given-up bytes are lost silently";
}

TEST_F(Transmit, PutsTriesTheByteAfterAGivenUpOneWithFullWaits) {
    change_at_reads(LIMIT + 1, NEVER); // CTS comes just too late for 'A'
    serial_puts(2, "ABC");
    EXPECT_EQ(sim::transmitted(COM2_BASE), (std::vector<uint8_t>{'B', 'C'}));
    EXPECT_EQ(static_cast<long>(reads_of(MSR).size()), LIMIT + 2);
}

TEST_F(Transmit, PutsSendsEveryByteInOrderWhateverPortItIsGiven) {
    uart().set_cts(true);
    serial_puts(1, "AT\xFF\x80\r"); // the port number plays no part
    EXPECT_EQ(sim::transmitted(COM2_BASE), (std::vector<uint8_t>{'A', 'T', 0xFF, 0x80, '\r'}));
    EXPECT_TRUE(writes_to(COM1_BASE + 0).empty());
}

TEST_F(Transmit, PutsOfAnEmptyTextTouchesNothing) {
    serial_puts(2, "");
    EXPECT_TRUE(sim::timeline().empty());
}

TEST_F(Transmit, ReceptionGoesOnWhileABytePollsForCts) {
    sim::on_port_read([n = 0L](uint16_t port) mutable {
        if (port == MSR && ++n == 1000) {
            sim::receive_now("R");
        }
    });
    EXPECT_EQ(serial_putc('x'), 1);
    EXPECT_EQ(serial_getc(), 'R');
}

} // namespace
