// The hosted board that Linux and Windows share, in front of fake lines:
// when a line is opened and given back, what reaches it (settings, DTR
// and RTS, bytes), when its modem inputs are read, and that it is read
// only into the room the receive buffer has. What Wine cannot show on a
// pty (DTR/RTS, modem inputs) is shown here for every host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serial/hardware/hosted/hosted_board.h"
#include "serial/hardware/registers.h"
#include "support/fake_host.h"

namespace {

using testing_support::FakeBuffer;
using testing_support::FakePlatform;
using Log = std::vector<std::string>;

constexpr uint16_t COM2 = COM2_STANDARD_BASE;

board::PcBoard* pc_now = nullptr;
std::string handled; // what the test handler took from the UART

// A receive handler in the driver's style.
void receive_isr() {
    if ((pc_now->port_read(COM2 + UART_IIR) & IIR_ID_MASK) == IIR_RX_DATA) {
        handled += static_cast<char>(pc_now->port_read(COM2 + UART_DATA));
    }
    pc_now->port_write(PIC_COMMAND, PIC_EOI);
}

class HostedBoard : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBuffer::waiting = 0;
        FakeBuffer::room = 16383;
        handled.clear();
        pc_now = &pc;
    }

    // What the log gained since `mark`.
    Log since(size_t mark) const { return Log(host.log.begin() + static_cast<std::ptrdiff_t>(mark), host.log.end()); }

    void open_com2() {
        ASSERT_EQ(pc.bios_word(2), COM2);
    }
    // The driver's order: vector, interrupt enable, modem control with
    // OUT2, then the controller's mask.
    void hook_com2() {
        pc.set_vector(VECTOR_IRQ3, pc.vector_of(receive_isr));
        pc.port_write(COM2 + UART_IER, IER_RX_DATA);
        pc.port_write(COM2 + UART_MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
        pc.port_write(PIC_MASK, static_cast<uint8_t>(pc.pic().mask() & ~PIC_IRQ3_BIT));
    }
    void arrive(const std::string& bytes) {
        host.fake_line(2).arrived.insert(host.fake_line(2).arrived.end(), bytes.begin(), bytes.end());
    }

    FakePlatform host;
    hosted::HostedBoard hosted_board{host, FakeBuffer::view()};
    board::PcBoard& pc = hosted_board.board();
};

TEST_F(HostedBoard, OpensTheDeviceWhenTheDriverReadsTheBiosWord) {
    EXPECT_TRUE(host.log.empty());
    open_com2();
    // At the UART's power-up divisor and line control: the driver sets
    // its own next, and they follow.
    EXPECT_EQ(host.log, (Log{"begin open", "COM2 open fake2 divisor 12 line control 00", "end open: opened"}));
    open_com2();
    EXPECT_EQ(host.log.size(), 3u) << "an open line is not opened again";
    EXPECT_EQ(host.said, "");
}

TEST_F(HostedBoard, RefusalIsAWordOfZeroAndOneLineWithTheReason) {
    struct Case {
        const char* name;
        hosted::DeviceChoice device;
        const char* refusal;
        const char* said;
        Log log;
    };
    const Case cases[] = {
        {"the line refuses", {"fake2", ""}, "Permission denied", "client: fake2: Permission denied\n",
         {"begin open", "COM2 open fake2 divisor 12 line control 00", "end open: refused"}},
        {"no device named", {"", "no device (TOLLSPOT_COM2 is empty)"}, "",
         "client: COM2: no device (TOLLSPOT_COM2 is empty)\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform refusing;
        refusing.devices[1] = c.device;
        refusing.fake_line(2).refuse_with = c.refusal;
        hosted::HostedBoard b(refusing, FakeBuffer::view());
        EXPECT_EQ(b.board().bios_word(2), 0);
        EXPECT_EQ(refusing.said, c.said);
        EXPECT_EQ(refusing.log, c.log);
    }
}

TEST_F(HostedBoard, SettingsModemControlAndBytesReachTheLineOnlyWhileItIsOpen) {
    pc.port_write(COM2 + UART_MCR, MCR_DTR | MCR_RTS);
    pc.port_write(COM2 + UART_DATA, 'x');
    EXPECT_TRUE(host.log.empty()) << "nothing reaches a line that is not open";
    open_com2();
    size_t mark = host.log.size();
    // 19200 bps, 8N1; DTR and RTS up with OUT2; DTR dropped; a byte sent.
    pc.port_write(COM2 + UART_LCR, LCR_DLAB);
    pc.port_write(COM2 + UART_DATA, 6);
    pc.port_write(COM2 + UART_IER, 0);
    pc.port_write(COM2 + UART_LCR, 0x03);
    pc.port_write(COM2 + UART_MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
    pc.port_write(COM2 + UART_MCR, MCR_RTS | MCR_OUT2);
    pc.port_write(COM2 + UART_DATA, 'A');
    EXPECT_EQ(since(mark), (Log{"COM2 settings divisor 6 line control 03", "COM2 modem control 0B",
                                "COM2 modem control 0A", "COM2 write 41"}));
}

TEST_F(HostedBoard, ModemInputsAreReadAtEachModemStatusReadAndNoOther) {
    open_com2();
    struct Case {
        hosted::ModemInputs inputs;
        uint8_t status; // MSR bits 4-7
    };
    const Case cases[] = {
        {{true, true, false, false}, MSR_CTS | MSR_DSR},
        {{false, true, false, true}, MSR_DSR | MSR_DCD},
        {{true, true, true, true}, MSR_CTS | MSR_DSR | MSR_RI | MSR_DCD},
        {{false, false, false, false}, 0},
    };
    for (const Case& c : cases) {
        host.fake_line(2).inputs = c.inputs;
        size_t mark = host.log.size();
        EXPECT_EQ(pc.port_read(COM2 + UART_MSR) & 0xF0, c.status);
        EXPECT_EQ(since(mark), Log{"COM2 modem inputs"});
    }
    size_t mark = host.log.size();
    for (uint8_t reg : {UART_DATA, UART_IER, UART_IIR, UART_LCR, UART_MCR, UART_LSR, UART_SCR}) {
        (void)pc.port_read(static_cast<uint16_t>(COM2 + reg));
    }
    EXPECT_EQ(since(mark), Log{}) << "only a modem status read asks the line";
}

TEST_F(HostedBoard, ModemStatusChangesShowAsDeltas) {
    open_com2();
    host.fake_line(2).inputs = {true, true, false, false};
    (void)pc.port_read(COM2 + UART_MSR);
    host.fake_line(2).inputs = {true, true, false, true}; // carrier comes
    EXPECT_EQ(pc.port_read(COM2 + UART_MSR), MSR_CTS | MSR_DSR | MSR_DCD | MSR_DELTA_DCD);
    EXPECT_EQ(pc.port_read(COM2 + UART_MSR), MSR_CTS | MSR_DSR | MSR_DCD);
}

TEST_F(HostedBoard, ReadsOnlyIntoTheRoomTheReceiveBufferHas) {
    open_com2();
    FakeBuffer::room = 10;
    arrive(std::string(25, 'x'));
    (void)pc.port_read(COM2 + UART_LSR); // a program polling the chip
    EXPECT_EQ(host.fake_line(2).arrived.size(), 15u) << "the rest waits in the host";
    EXPECT_EQ(host.fake_line(2).budgets, std::vector<size_t>{10});
    // The ten are on their way (one in the receive register): no room is
    // left for more until they are taken.
    EXPECT_EQ(hosted_board.pump(), 0u);
    EXPECT_EQ(host.fake_line(2).budgets.size(), 1u);
    EXPECT_FALSE(hosted_board.lines_may_read());
}

TEST_F(HostedBoard, NoReadWhileTheReceiveBufferHoldsBytes) {
    open_com2();
    arrive("RING");
    FakeBuffer::waiting = 1;
    EXPECT_EQ(hosted_board.pump(), 0u);
    EXPECT_FALSE(hosted_board.lines_may_read());
    EXPECT_TRUE(host.fake_line(2).budgets.empty());
    FakeBuffer::waiting = 0;
    EXPECT_EQ(hosted_board.pump(), 4u);
}

TEST_F(HostedBoard, BytesReachTheUartOneAtATime) {
    open_com2();
    arrive("RING");
    std::string polled;
    for (int i = 0; i < 4; ++i) {
        // Each read of the receive register makes room for the next byte.
        ASSERT_TRUE(pc.port_read(COM2 + UART_LSR) & LSR_DATA_READY);
        polled += static_cast<char>(pc.port_read(COM2 + UART_DATA));
    }
    EXPECT_FALSE(pc.port_read(COM2 + UART_LSR) & LSR_DATA_READY);
    EXPECT_EQ(polled, "RING");
    EXPECT_EQ(pc.uart_at(1).overruns(), 0u);
}

TEST_F(HostedBoard, ABurstRunsTheHandlerOncePerByteWithoutOverrun) {
    open_com2();
    hook_com2();
    std::string burst(300, 'a');
    burst += "RING";
    arrive(burst);
    EXPECT_EQ(hosted_board.pump(), burst.size());
    EXPECT_EQ(handled, burst);
    EXPECT_EQ(pc.uart_at(1).overruns(), 0u);
}

TEST_F(HostedBoard, GivesTheLineBackOnceTheVectorIsBackAndOut2IsOff) {
    struct Step {
        const char* name;
        bool vector_first;
    };
    for (Step order : {Step{"vector given back first", true}, Step{"OUT2 off first", false}}) {
        SCOPED_TRACE(order.name);
        FakePlatform h;
        hosted::HostedBoard b(h, FakeBuffer::view());
        board::PcBoard& p = b.board();
        pc_now = &p;
        hw_vector bios = p.get_vector(VECTOR_IRQ3);
        ASSERT_EQ(p.bios_word(2), COM2);
        p.set_vector(VECTOR_IRQ3, p.vector_of(receive_isr));
        p.port_write(COM2 + UART_MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
        std::function<void()> give_vector_back = [&] { p.set_vector(VECTOR_IRQ3, bios); };
        std::function<void()> out2_off = [&] { p.port_write(COM2 + UART_MCR, MCR_RTS); };
        (order.vector_first ? give_vector_back : out2_off)();
        EXPECT_TRUE(h.fake_line(2).is_open()) << "one of the two is not enough";
        size_t mark = h.log.size();
        (order.vector_first ? out2_off : give_vector_back)();
        Log after(h.log.begin() + static_cast<std::ptrdiff_t>(mark), h.log.end());
        Log expected = order.vector_first ? Log{"COM2 modem control 02", "COM2 close"} : Log{"COM2 close"};
        EXPECT_EQ(after, expected);
    }
}

TEST_F(HostedBoard, ALineNeverInUseIsNotClosedByModemControl) {
    open_com2();
    pc.port_write(COM2 + UART_MCR, MCR_DTR | MCR_RTS); // no handler, no OUT2 yet
    pc.port_write(COM2 + UART_MCR, 0);
    EXPECT_TRUE(host.fake_line(2).is_open());
}

TEST_F(HostedBoard, HangUpAndReleaseReachEveryLine) {
    hosted_board.hang_up();
    hosted_board.release();
    EXPECT_EQ(host.log, (Log{"COM1 hang up", "COM2 hang up", "COM1 release", "COM2 release"}));
}

} // namespace
