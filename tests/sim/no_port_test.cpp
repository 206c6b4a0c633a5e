// Operations called before any port was selected touch no register: on a
// PC, base + n would be the DMA controller.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "serial/serial.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;

// Runs a table of driver calls on a machine where no port has been selected, and checks that each
// gives its listed result, causes no recorded event and leaves vector 0x0B with the BIOS. Lambdas
// give every call the same shape, so one loop serves them all.
class NoPortSelected : public SimTest {};

TEST_F(NoPortSelected, NothingReachesTheMachine) {
    const struct {
        const char* name;
        std::function<int()> call;
        // For calls that return nothing this is just the wrapper's 0. serial_putc gives 1 here
        // although nothing reaches the machine.
        int result;
    } cases[] = {
        {"serial_start", [] { serial_start(); return 0; }, 0},
        {"serial_enable_interrupts", [] { serial_enable_interrupts(); return 0; }, 0},
        {"serial_putc", [] { return int(serial_putc('A')); }, 1},
        {"serial_puts", [] { serial_puts(1, "AT\r"); return 0; }, 0},
        {"serial_carrier", [] { return int(serial_carrier()); }, 0},
        {"serial_ringing", [] { return int(serial_ringing()); }, 0},
        {"serial_still_online", [] { serial_still_online(); return 0; }, 0},
        {"serial_disable_interrupts", [] { serial_disable_interrupts(); return 0; }, 0},
        {"serial_stop", [] { serial_stop(0); return 0; }, 0},
        {"serial_close", [] { serial_close(0); return 0; }, 0},
        {"serial_set_dtr", [] { serial_set_dtr(1); return 0; }, 0},
        {"serial_set_rts", [] { serial_set_rts(0); return 0; }, 0},
    };
    for (const auto& c : cases) {
        // A fresh machine for each call keeps one entry's effects out of the next entry's
        // timeline.
        start(sim::Config{});
        EXPECT_EQ(c.call(), c.result) << c.name;
        // GoogleTest evaluates the streamed message only on failure, that is, when the timeline
        // has an event 0 to describe.
        EXPECT_TRUE(sim::timeline().empty()) << c.name << ": " << sim::describe(sim::timeline()[0]);
        EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B)) << c.name;
    }
}

} // namespace
