// The simulated PC's hardware: port decode, the BIOS table, the vector
// table, and the wiring from a UART through the 8259 to a handler. Driven
// through the hardware layer directly, without the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "serial/hardware/hal.h"
#include "sim/sim_pc.h"

namespace {

using sim::EventKind;

// Tests play the part of a driver: they program the UART, the 8259 mask and the vector table with
// port_in, port_out and set_vector, then let bytes arrive and watch what the machine does. An
// arriving byte raises the UART's line, the 8259 turns the rise into a request, and the request
// runs the routine in the vector table. That routine is often test_isr, which reports through the
// global handler record. Vectors are set before the line is unmasked, so that no request meets the
// wrong routine.
constexpr uint16_t COM2 = board::STANDARD_COM2.base;
constexpr uint16_t COM1 = board::STANDARD_COM1.base;

// A handler in the driver's style, its behaviour set by each test.
struct Handler {
    bool read_data = true;
    bool send_eoi = true;
    // Called after the data byte was read and before the end of interrupt is sent.
    std::function<void()> inside; // runs in the middle of the handler
    std::string got;
    int runs = 0;
    // depth counts the runs now active and deepest keeps its peak, so a deepest of 1 proves that
    // no run began inside another.
    int depth = 0, deepest = 0;
    bool flag_inside = true;
};
// An interrupt routine takes no arguments, so the tests and test_isr can share their settings and
// results only through a global.
Handler handler;

void test_isr() {
    ++handler.runs;
    handler.deepest = std::max(handler.deepest, ++handler.depth);
    handler.flag_inside = sim::interrupts_enabled();
    // The low three bits of the interrupt identification register read 0x04 when received data is
    // the cause. Reading the data register is what drops the UART's line; with read_data off the
    // line stays up and no new edge can follow.
    if ((port_in(COM2 + 2) & 0x07) == 0x04 && handler.read_data) {
        handler.got += static_cast<char>(port_in(COM2));
    }
    if (handler.inside) {
        handler.inside();
    }
    if (handler.send_eoi) {
        port_out(0x20, 0x20);
    }
    // The flag comes on before depth goes down, so an interrupt taken at this point would count as
    // nested and push deepest to 2.
    interrupts_on();
    --handler.depth;
}

// A second routine, there to have a vector value different from that of test_isr.
void other_isr() {
    port_out(0x20, 0x20);
}

class SimMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is global and would otherwise carry counts, bytes and a leftover inside
        // function from one test to the next.
        handler = Handler{};
        sim::reset();
    }

    // COM2 wired for received-data interrupts on IRQ3, handler on 0x0B.
    static void open_com2() {
        set_vector(0x0B, vector_of(test_isr));
        // 0x0B raises DTR (0x01), RTS (0x02) and OUT2 (0x08); without OUT2 the UART's interrupt
        // never reaches the 8259.
        port_out(COM2 + 4, 0x0B);
        port_out(COM2 + 1, 0x01);
        // Only bit 3 is cleared, so the BIOS's mask of 0xB8 becomes 0xB0 and the other lines stay
        // as they were.
        port_out(0x21, sim::pic_mask() & ~0x08);
    }

    static long count(EventKind kind) {
        long n = 0;
        for (const sim::Event& e : sim::timeline()) {
            // The comparison adds 1 for a match and 0 otherwise.
            n += e.kind == kind;
        }
        return n;
    }
};

TEST_F(SimMachine, PortDecode) {
    port_out(COM2 + 7, 0xA5);
    EXPECT_EQ(port_in(COM2 + 7), 0xA5) << "the UART's scratch register";
    port_out(COM1 + 7, 0x5A);
    EXPECT_EQ(port_in(COM1 + 7), 0x5A);
    EXPECT_EQ(port_in(COM2 + 7), 0xA5) << "each UART has its own registers";
    EXPECT_EQ(port_in(COM2 + 5), 0x60) << "line status of an idle UART";

    EXPECT_EQ(port_in(0x21), 0xB8) << "the mask the BIOS left";
    port_out(0x21, 0xE7);
    EXPECT_EQ(port_in(0x21), 0xE7);
    EXPECT_EQ(sim::pic_mask(), 0xE7);

    // 0x2F7 lies one below COM2's first register at 0x2F8, which tests the lower edge of the
    // decoding.
    for (uint16_t nothing : {0x2E8, 0x3E8, 0x80, 0x2F7, 0x300}) {
        port_out(nothing, 0x12);
        EXPECT_EQ(port_in(nothing), 0xFF) << "no device at 0x" << std::hex << nothing;
    }
}

TEST_F(SimMachine, EveryAccessIsOnTheTimelineWithTheInterruptFlag) {
    interrupts_off();
    port_out(COM2 + 3, 0x03);
    interrupts_on();
    uint8_t lsr = port_in(COM2 + 5);
    set_vector(0x0C, 0x12345678);

    const auto& t = sim::timeline();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].kind, EventKind::InterruptsOff);
    EXPECT_EQ(t[1].kind, EventKind::PortWrite);
    EXPECT_EQ(t[1].port, COM2 + 3);
    EXPECT_EQ(t[1].value, 0x03);
    EXPECT_FALSE(t[1].interrupts_enabled);
    EXPECT_EQ(t[2].kind, EventKind::InterruptsOn);
    EXPECT_EQ(t[3].kind, EventKind::PortRead);
    EXPECT_EQ(t[3].value, lsr);
    EXPECT_TRUE(t[3].interrupts_enabled);
    EXPECT_EQ(t[4].kind, EventKind::VectorSet);
    EXPECT_EQ(t[4].vector, 0x0C);
    EXPECT_EQ(t[4].handler, 0x12345678u);
    // No clock was read in this test, so the time is still 0; 0x2FB is COM2's 0x2F8 plus 3.
    EXPECT_EQ(sim::describe(t[1]), "0us out 0x2FB <- 0x03 IF=0");

    sim::clear_timeline();
    EXPECT_TRUE(sim::timeline().empty());
}

TEST_F(SimMachine, BiosTableAndVectorTable) {
    EXPECT_EQ(lookup_com_base(1), COM1);
    EXPECT_EQ(lookup_com_base(2), COM2);
    sim::set_bios_word(2, 0);
    EXPECT_EQ(lookup_com_base(2), 0) << "no COM2";
    sim::Config c;
    c.bios_com1 = 0;
    sim::reset(c);
    EXPECT_EQ(lookup_com_base(1), 0);

    std::set<hw_vector> seen;
    for (int n = 0; n < 256; ++n) {
        hw_vector v = get_vector(static_cast<uint8_t>(n));
        EXPECT_EQ(v, sim::bios_vector(static_cast<uint8_t>(n)));
        EXPECT_NE(v, 0u);
        seen.insert(v);
    }
    // A set drops duplicates, so 256 entries from 256 vectors mean that no two are equal. Later
    // checks that compare a vector with its BIOS value rely on this.
    EXPECT_EQ(seen.size(), 256u) << "every vector has a value of its own";

    hw_vector ours = vector_of(test_isr);
    EXPECT_EQ(vector_of(test_isr), ours) << "one routine, one value";
    EXPECT_NE(vector_of(other_isr), ours);
    // count gives 0 or 1 for a set, so the sum is 0 only if neither routine's value is among the
    // BIOS ones.
    EXPECT_EQ(seen.count(ours) + seen.count(vector_of(other_isr)), 0u)
        << "a routine's value never looks like a BIOS handler";
    set_vector(0x0B, ours);
    EXPECT_EQ(get_vector(0x0B), ours);
    EXPECT_EQ(sim::vector(0x0B), ours);
}

// An interrupt is taken only with all four on: the processor flag, the
// line unmasked, the UART's received-data interrupt and OUT2; and as soon
// as the missing one comes on.
TEST_F(SimMachine, InterruptGating) {
    for (int combo = 0; combo < 16; ++combo) {
        // Each bit of combo is one condition: 11, or 1 + 2 + 8, has the flag, the mask and OUT2
        // right but leaves the UART's interrupt off. Only 15 has all four.
        bool flag = combo & 1, unmasked = combo & 2, ier = combo & 4, out2 = combo & 8;
        SCOPED_TRACE(::testing::Message() << "flag " << flag << ", unmasked " << unmasked
                                          << ", IER " << ier << ", OUT2 " << out2);
        handler = Handler{};
        sim::reset();
        set_vector(0x0B, vector_of(test_isr));
        // The two values differ only in OUT2, 0x08.
        port_out(COM2 + 4, out2 ? 0x0B : 0x03);
        port_out(COM2 + 1, ier ? 0x01 : 0x00);
        port_out(0x21, unmasked ? 0xB0 : 0xB8);
        if (!flag) {
            interrupts_off();
        }

        sim::receive_now("A", COM2);
        EXPECT_EQ(handler.runs, (flag && unmasked && ier && out2) ? 1 : 0);

        // Now the missing conditions come on, one by one.
        if (!out2) {
            port_out(COM2 + 4, 0x0B);
        }
        if (!ier) {
            port_out(COM2 + 1, 0x01);
        }
        if (!unmasked) {
            port_out(0x21, 0xB0);
        }
        if (!flag) {
            interrupts_on();
        }
        // In 15 of the 16 rounds the byte waited in the UART and was taken when the last condition
        // came on. In the round with all four on, no step above ran and the count stays at 1.
        EXPECT_EQ(handler.runs, 1);
        EXPECT_EQ(handler.got, "A");
    }
}

TEST_F(SimMachine, HandlerRunsWithTheFlagOffAndIretPutsItBack) {
    open_com2();
    sim::receive_now("A", COM2);
    EXPECT_EQ(handler.runs, 1);
    EXPECT_FALSE(handler.flag_inside);
    EXPECT_TRUE(sim::interrupts_enabled());
    const auto& t = sim::timeline();
    long taken = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == EventKind::InterruptTaken) {
            taken = static_cast<long>(i);
        }
    }
    ASSERT_GE(taken, 0);
    EXPECT_EQ(t[taken].vector, 0x0B);
    EXPECT_EQ(t[taken].handler, vector_of(test_isr));
    // The entry after the taking is the handler's own first recorded access, so its flag is the
    // one the handler started with.
    EXPECT_FALSE(t[taken + 1].interrupts_enabled) << sim::describe(t[taken + 1]);
}

TEST_F(SimMachine, EdgeTriggeredRequests) {
    open_com2();
    handler.read_data = false; // the line stays up after the handler
    sim::receive_now("AB", COM2);
    EXPECT_EQ(handler.runs, 1) << "no new edge while the line stays up";
    EXPECT_EQ(sim::uart(COM2).overruns(), 1u) << "B arrived before A was read";

    // The model keeps the byte it holds and loses the newcomer: A is still there to read, and B
    // never shows up in handler.got.
    EXPECT_EQ(port_in(COM2), 'A'); // the main flow takes it: the line drops
    handler.read_data = true;
    sim::receive_now("C", COM2);
    EXPECT_EQ(handler.runs, 2) << "a new edge";
    EXPECT_EQ(handler.got, "C");
}

// As on the 8259A, a request follows its line until it is taken: held
// while the UART keeps the line up, withdrawn when the line drops first.
TEST_F(SimMachine, RequestFollowsItsLineUntilTaken) {
    open_com2();
    port_out(0x21, 0xB8);
    sim::receive_now("A", COM2);
    EXPECT_EQ(sim::pic_requests(), 0x08) << "held while masked";
    port_out(0x21, 0xB0);
    EXPECT_EQ(handler.runs, 1) << "taken once unmasked";
    EXPECT_EQ(sim::pic_requests(), 0x00);

    port_out(0x21, 0xB8);
    sim::receive_now("B", COM2);
    EXPECT_EQ(port_in(COM2), 'B'); // read before it was taken: the line drops
    EXPECT_EQ(sim::pic_requests(), 0x00) << "withdrawn";
    // With the line masked, the pulse rises and falls before anything can take it, and by the rule
    // above its request goes with it.
    sim::pulse_irq(3);
    EXPECT_EQ(sim::pic_requests(), 0x00) << "a pulse that cannot be taken at once";
    port_out(0x21, 0xB0);
    // Still the one run for A: neither the byte read by polling nor the pulse left a request
    // behind to be taken on unmasking.
    EXPECT_EQ(handler.runs, 1);
    EXPECT_EQ(handler.got, "A");
}

TEST_F(SimMachine, BytesWhileServedAreTakenOneByOne) {
    open_com2();
    // The explicit length keeps the NUL inside the string. The space ends the hex escape, so the
    // five bytes are x, 0x00, 0xFF, a space and y.
    sim::receive_now(std::string("x\0\xff y", 5), COM2);
    EXPECT_EQ(handler.got, std::string("x\0\xff y", 5));
    EXPECT_EQ(sim::uart(COM2).overruns(), 0u);

    interrupts_off();
    sim::receive_now("pq", COM2);
    EXPECT_EQ(handler.runs, 5) << "waiting for the flag";
    interrupts_on();
    // Two bytes came but only one run follows: p was held when the flag came on, and q had nowhere
    // to go.
    EXPECT_EQ(handler.runs, 6);
    EXPECT_EQ(handler.got.back(), 'p');
    EXPECT_EQ(sim::uart(COM2).overruns(), 1u) << "q overran p";
}

TEST_F(SimMachine, InServiceUntilEndOfInterrupt) {
    open_com2();
    handler.send_eoi = false;
    sim::receive_now("A", COM2);
    EXPECT_EQ(sim::in_service_irq(), 3);
    // The handler has read A, so B makes a fresh edge and a request; only the unfinished service
    // of IRQ3 holds it back.
    sim::receive_now("B", COM2);
    EXPECT_EQ(handler.runs, 1) << "in service: nothing else is taken";
    EXPECT_EQ(sim::pic_requests(), 0x08);

    // This must come before the write below, because that write runs the handler at once. With it
    // still false, the second run would leave IRQ3 in service again.
    handler.send_eoi = true;
    port_out(0x20, 0x20);
    EXPECT_EQ(handler.runs, 2) << "taken right after the end of interrupt";
    EXPECT_EQ(handler.got, "AB");
    EXPECT_EQ(sim::in_service_irq(), -1);
}

TEST_F(SimMachine, NoNestingEvenWhenTheHandlerEnablesInterrupts) {
    open_com2();
    bool once = false;
    handler.inside = [&] {
        // The function runs in the second run too; the guard keeps that run from sending itself
        // another byte.
        if (!once) {
            once = true;
            // With the end of interrupt sent and the flag on, neither the 8259 nor the processor
            // flag holds the new byte back. What is left is the simulator's rule that nothing is
            // taken until the handler returns.
            port_out(0x20, 0x20);
            interrupts_on();               // as an STI before IRET
            sim::receive_now("2", COM2);   // a byte arrives meanwhile
            EXPECT_EQ(handler.runs, 1) << "not taken inside the handler";
        }
    };
    sim::receive_now("1", COM2);
    EXPECT_EQ(handler.runs, 2) << "taken after the return";
    EXPECT_EQ(handler.deepest, 1);
    EXPECT_EQ(handler.got, "12");
}

TEST_F(SimMachine, LowerLineFirstAndBiosHandlersAcknowledgeThemselves) {
    open_com2();
    port_out(COM1 + 4, 0x08); // COM1 on IRQ4, its vector still the BIOS's
    port_out(COM1 + 1, 0x01);
    port_out(0x21, 0x00);
    // With the flag off both requests pile up. COM1's byte comes first on purpose, so that the
    // order of taking shows the priority of the lines and not the order of arrival.
    interrupts_off();
    sim::receive_now("x", COM1);
    sim::receive_now("y", COM2);
    interrupts_on();

    std::vector<sim::Event> taken;
    for (const sim::Event& e : sim::timeline()) {
        if (e.kind == EventKind::InterruptTaken) {
            taken.push_back(e);
        }
    }
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].vector, 0x0B) << "IRQ3 before IRQ4";
    EXPECT_EQ(taken[1].vector, 0x0C);
    EXPECT_EQ(taken[1].handler, sim::bios_vector(0x0C)) << "still the BIOS's";
    EXPECT_EQ(sim::in_service_irq(), -1) << "the BIOS handler sent its end of interrupt";
    sim::pulse_irq(4);
    // The BIOS handler acknowledged the interrupt but did not read x, so the line is still up and
    // the pulse makes no edge. Reading x below drops the line, and the next pulse counts.
    EXPECT_EQ(count(EventKind::InterruptTaken), 2) << "COM1 still holds the line up";
    EXPECT_EQ(port_in(COM1), 'x');
    sim::pulse_irq(4);
    EXPECT_EQ(count(EventKind::InterruptTaken), 3);
}

} // namespace
