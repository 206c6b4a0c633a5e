// The UART's divisor and line control register as termios settings.
#pragma once

#include <termios.h>

#include <cstdint>

namespace posix_hw {

// 115200 / divisor, moved to the nearest rate termios has a B constant
// for (by ratio). A divisor of 0 counts as 65536, as on the chip.
uint32_t nearest_standard_rate(uint16_t divisor);
speed_t speed_constant(uint32_t standard_rate);

// Raw mode (cfmakeraw) with CLOCAL and CREAD, the rate, data bits,
// parity and stop bits of the line control register applied to `base`.
termios termios_for(const termios& base, uint16_t divisor, uint8_t line_control);

} // namespace posix_hw
