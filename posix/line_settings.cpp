/*
 * Turns a divisor into a rate from RATES, then looks that rate up in the same table for its
 * termios constant. termios_for makes a copy of its base raw first, then lays frame format and
 * speed over it. No device is touched here.
 */
#include "line_settings.h"

#include <cmath>

#include "serial/hardware/registers.h"

namespace posix_hw {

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

uint32_t nearest_standard_rate(uint16_t divisor) {
    double wanted = 115200.0 / (divisor == 0 ? 65536.0 : divisor);
    uint32_t best = RATES[0].bps;
    double best_distance = 1e9;
    for (const Rate& rate : RATES) {
        // The log makes distance depend on the ratio: divisor 5 wants 23040, which is 1.2 times
        // 19200 but 1.67 times below 38400, so 19200 wins.
        double distance = std::fabs(std::log(wanted / rate.bps));
        if (distance < best_distance) {
            best_distance = distance;
            best = rate.bps;
        }
    }
    return best;
}

speed_t speed_constant(uint32_t standard_rate) {
    for (const Rate& rate : RATES) {
        if (rate.bps == standard_rate) {
            return rate.constant;
        }
    }
    // termios_for never gets here, since nearest_standard_rate returns only rates from the table.
    return B9600;
}

termios termios_for(const termios& base, uint16_t divisor, uint8_t line_control) {
    termios t = base;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // Cleared first because the settings below are only ORed in; leftover bits from base or
    // cfmakeraw would mix with them.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    static const tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZES[line_control & LCR_WORD_LENGTH];
    if (line_control & LCR_TWO_STOP_BITS) {
        t.c_cflag |= CSTOPB;
    }
    if (line_control & LCR_PARITY_ENABLE) {
        t.c_cflag |= PARENB;
        // The UART bit selects even parity while PARODD selects odd, hence the inverted test.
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
    speed_t speed = speed_constant(nearest_standard_rate(divisor));
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return t;
}

} // namespace posix_hw
