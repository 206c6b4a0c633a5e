// The UART's divisor and line control register as termios settings.
#pragma once

#include <termios.h>

#include <cstdint>

namespace tty_line {

// The rate a divisor gives: 115200 / divisor, to the nearest bit per
// second. A divisor of 0 counts as 65536, as on the chip.
uint32_t divisor_rate(uint16_t divisor);
// The termios constant of a rate; false when termios has none (14400,
// 28800, 16457 ...), then the rate is set with termios2 and BOTHER.
bool speed_constant(uint32_t rate, speed_t& constant);

// Raw mode (cfmakeraw) with CLOCAL and CREAD, the rate, data bits,
// parity and stop bits of the line control register applied to `base`.
// The speed fields hold the rate's constant, or B38400 for a rate that
// has none (set_line_settings sets that one exactly).
termios termios_for(const termios& base, uint16_t divisor, uint8_t line_control);

// Puts `t` on the tty at exactly `rate` bits per second. Returns 0, or
// -1 with errno.
int set_line_settings(int fd, const termios& t, uint32_t rate);
// True when the tty has `t` at `rate` already.
bool line_has_settings(int fd, const termios& t, uint32_t rate);

} // namespace tty_line
