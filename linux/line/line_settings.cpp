#include "linux/line/line_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "linux/line/termios2.h"

#include "serial/hardware/registers.h"

namespace tty_line {

namespace {

struct Rate {
    uint32_t bps;
    speed_t constant;
};

const Rate RATES[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200}, {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

} // namespace

uint32_t divisor_rate(uint16_t divisor) {
    double rate = 115200.0 / (divisor == 0 ? 65536.0 : divisor);
    return static_cast<uint32_t>(std::max(1L, std::lround(rate)));
}

bool speed_constant(uint32_t rate, speed_t& constant) {
    for (const Rate& r : RATES) {
        if (r.bps == rate) {
            constant = r.constant;
            return true;
        }
    }
    return false;
}

static Termios2Fields fields_of(const termios& t) {
    Termios2Fields f{};
    f.iflag = t.c_iflag;
    f.oflag = t.c_oflag;
    f.cflag = t.c_cflag & ~static_cast<tcflag_t>(CBAUD);
    f.lflag = t.c_lflag;
    std::memcpy(f.cc, t.c_cc, sizeof f.cc); // glibc's first 19 are the kernel's
    return f;
}

termios termios_for(const termios& base, uint16_t divisor, uint8_t line_control) {
    termios t = base;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    static const tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZES[line_control & LCR_WORD_LENGTH];
    if (line_control & LCR_TWO_STOP_BITS) {
        t.c_cflag |= CSTOPB;
    }
    if (line_control & LCR_PARITY_ENABLE) {
        t.c_cflag |= PARENB;
        if (!(line_control & LCR_EVEN_PARITY)) {
            t.c_cflag |= PARODD;
        }
        if (line_control & LCR_STICK_PARITY) {
            t.c_cflag |= CMSPAR; // mark or space parity
        }
    }
    // VMIN 1: a non-blocking read of an empty line then fails with EAGAIN,
    // so a read of 0 bytes always means the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t speed = B38400;
    speed_constant(divisor_rate(divisor), speed);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // No input rate of its own (an owner's split rates): input runs at the
    // output's rate, as on the UART.
    t.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
    return t;
}

int set_line_settings(int fd, const termios& t, uint32_t rate) {
    speed_t constant;
    if (speed_constant(rate, constant)) {
        return tcsetattr(fd, TCSANOW, &t);
    }
    return termios2_set(fd, fields_of(t), rate);
}

bool line_has_settings(int fd, const termios& t, uint32_t rate) {
    termios now{};
    uint32_t input = 0, output = 0;
    if (tcgetattr(fd, &now) != 0 || termios2_rates(fd, input, output) != 0 || input != rate ||
        output != rate) {
        return false;
    }
    Termios2Fields want = fields_of(t), have = fields_of(now);
    have.cflag &= ~static_cast<uint32_t>(CIBAUD); // both rates were just compared
    want.cflag &= ~static_cast<uint32_t>(CIBAUD);
    return std::memcmp(&want, &have, sizeof want) == 0;
}

} // namespace tty_line
