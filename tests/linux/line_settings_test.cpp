// The UART's divisor and line control as termios.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "linux/line/line_settings.h"
#include "linux/line/termios2.h"

namespace {

using tty_line::divisor_rate;
using tty_line::line_has_settings;
using tty_line::set_line_settings;
using tty_line::speed_constant;
using tty_line::termios_for;

// Every divisor gives its own rate, 115200 / divisor to the bit per
// second, whether termios has a constant for it or not.
TEST(LineSettings, DivisorGivesItsExactRate) {
    // Rates are rounded to the nearest whole number: 115200 / 7 is 16457.14 and gives 16457, while
    // 115200 / 65535 is 1.76 and gives 2. Divisor 0 gives 2 as well, which is what 65536 would
    // give.
    const struct {
        uint16_t divisor;
        uint32_t rate;
        bool has_constant;
    } cases[] = {
        {1, 115200, true}, {2, 57600, true},  {3, 38400, true},  {6, 19200, true},
        {48, 2400, true},  {1047, 110, true}, {8, 14400, false}, {4, 28800, false},
        {5, 23040, false}, {7, 16457, false}, {0, 2, false},     {65535, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(divisor_rate(c.divisor), c.rate) << "divisor " << c.divisor;
        speed_t constant;
        EXPECT_EQ(speed_constant(c.rate, constant), c.has_constant) << "rate " << c.rate;
    }
}

// On a real tty (a pty): a rate without a constant is set exactly, and
// the line then reads as having the settings.
TEST(LineSettings, RateWithoutAConstantIsSetExactly) {
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps either end from
    // becoming the test's controlling terminal.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int fd = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios base{};
    ASSERT_EQ(tcgetattr(fd, &base), 0);
    // The rates are 14400, 19200 and 16457, so the line goes from one without a constant to one
    // with a constant and back. Each differs from the one before, which is why the line must not
    // match at first.
    for (uint16_t divisor : {8, 6, 7}) {
        SCOPED_TRACE(divisor);
        termios t = termios_for(base, divisor, 0x03);
        uint32_t rate = divisor_rate(divisor);
        EXPECT_FALSE(line_has_settings(fd, t, rate));
        ASSERT_EQ(set_line_settings(fd, t, rate), 0);
        // Input and output rates are read back as plain numbers and checked separately, since the
        // kernel keeps two.
        uint32_t input = 0, output = 0;
        ASSERT_EQ(tty_line::termios2_rates(fd, input, output), 0);
        EXPECT_EQ(input, rate);
        EXPECT_EQ(output, rate);
        EXPECT_TRUE(line_has_settings(fd, t, rate));
    }
    close(fd);
    close(master);
}

// The low two bits give the size, 0 for five bits up to 3 for eight; 0x04 adds the stop bit, 0x08
// turns parity on and 0x10 makes it even. So 0x0E is seven bits, two stop bits and odd parity.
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
        // The base is all zeros, so the flags found set below were put there by termios_for;
        // divisor 6 is 19200.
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
