// The UART's divisor and line control as termios.
#include <gtest/gtest.h>

#include "posix/line_settings.h"

namespace {

using posix_hw::nearest_standard_rate;
using posix_hw::termios_for;

// The rate asked for is 115200 divided by the divisor. Divisor 7 gives about 16457, closer to
// 19200 than to 9600. Divisor 4 gives 28800, exactly between 19200 and 38400, and the higher one
// is taken. Divisor 0 has no quotient and gives the lowest rate, 50.
TEST(LineSettings, DivisorGivesTheNearestStandardRate) {
    const struct {
        uint16_t divisor;
        uint32_t rate;
    } cases[] = {
        {1, 115200}, {2, 57600}, {3, 38400}, {6, 19200}, {12, 9600}, {48, 2400},
        {384, 300},  {1047, 110}, {7, 19200}, {5, 19200}, {4, 38400}, {0, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_standard_rate(c.divisor), c.rate) << "divisor " << c.divisor;
    }
}

// In the register, bits 0 and 1 give the data bits less five, bit 2 the longer stop, bit 3 parity
// and bit 4 even parity. So 0x0E is 7 bits, two stops and odd parity, and 0x1A is 7 bits, one stop
// and even.
TEST(LineSettings, LineControlGivesSizeParityAndStopBits) {
    const struct {
        uint8_t lcr;
        tcflag_t size;
        bool parity, odd, two_stop;
    } cases[] = {
        {0x03, CS8, false, false, false},
        {0x1A, CS7, true, false, false},
        {0x0E, CS7, true, true, true},
        {0x04, CS5, false, false, true},
        {0x1F, CS8, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lcr));
        // Starts from all zeros, so the flags found set below were put there by the conversion.
        // Divisor 6 is 19200.
        termios t = termios_for(termios{}, 6, c.lcr);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_TRUE(t.c_cflag & CREAD);
        EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B19200));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
}

} // namespace
