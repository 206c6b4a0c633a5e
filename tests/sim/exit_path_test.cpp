// The platform's exit path: a program that ends with our handler still on
// the vectors (after serial_still_online, or with the port left open) must
// not leave them leading into memory it gives back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "serial/serial.h"
#include "support/sim_fixture.h"

namespace {

using namespace testing_support;
using sim::EventKind;

class ExitPath : public SimTest {
protected:
    void expect_vectors_given_back() {
        EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
        EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
        EXPECT_EQ(serial_vectors_hooked(), 0);
    }
};

struct LeftHookedCase {
    const char* name;
    bool still_online; // else the port is simply left open
};

// Test names in listings show the case, not its bytes.
void PrintTo(const LeftHookedCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitPathLeftHooked : public ExitPath, public ::testing::WithParamInterface<LeftHookedCase> {};

TEST_P(ExitPathLeftHooked, ReleaseGivesBothVectorsBackAndLeavesTheLinesUp) {
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    serial_set_rts(0);
    if (GetParam().still_online) {
        serial_still_online();
    }
    ASSERT_EQ(serial_vectors_hooked(), 1);
    sim::clear_timeline();

    serial_release_at_exit();

    expect_vectors_given_back();
    model::Uart8250& uart = sim::uart(COM2_BASE);
    EXPECT_EQ(uart.interrupt_enable(), 0x00);
    EXPECT_EQ(uart.modem_control(), 0x01) << "DTR up, RTS as the client left it, OUT2 off";
    EXPECT_EQ(sim::pic_mask() & 0x18, 0x18);
    // The port's interrupt is off before its handler goes away.
    const auto& t = sim::timeline();
    EXPECT_LT(last_index(t, EventKind::PortWrite, COM2_BASE + 1),
              first_index(t, EventKind::VectorSet, 0x0B));
    EXPECT_EQ(sim::stdout_text().find("Still online"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ExitPath, ExitPathLeftHooked,
                         ::testing::Values(LeftHookedCase{"AfterStillOnline", true},
                                           LeftHookedCase{"PortLeftOpen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExitPath, CommandEndGivesBackVectorsTheProgramLeftHooked) {
    // The program stopped reception with the line up, then its entry ends
    // (here at once, on a wrong argument count): the platform's end of the
    // process is what gives the vectors back.
    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    serial_still_online();
    EXPECT_EQ(sim::run_command({"TOLLSPOT"}), 9);
    expect_vectors_given_back();
}

TEST_F(ExitPath, NothingToDoWhenThePortWasClosedOrNeverOpened) {
    serial_release_at_exit();
    EXPECT_TRUE(sim::timeline().empty()) << "never opened: no register, no vector touched";

    ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    serial_close(1);
    sim::clear_timeline();
    serial_release_at_exit();
    EXPECT_TRUE(sim::timeline().empty()) << "closed: the vectors are already given back";
    expect_vectors_given_back();
}

TEST_F(ExitPath, ACommandRunThatClosesLeavesNothingForTheExitPath) {
    sim::receive_at(1.0, "\r\nRING\r\n");
    EXPECT_EQ(sim::run_command({"TOLLSPOT", "2", "19200"}), 1);
    expect_vectors_given_back();
    for (uint8_t number : {0x0B, 0x0C}) {
        size_t sets = 0;
        for (const sim::Event& e : sim::timeline()) {
            sets += e.kind == EventKind::VectorSet && e.vector == number;
        }
        EXPECT_EQ(sets, 2u) << "hooked at the opening, given back at the close, and no more";
    }
}

} // namespace
