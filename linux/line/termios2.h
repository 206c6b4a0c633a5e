// termios2 (TCGETS2/TCSETS2), the kernel's way to set any rate with
// BOTHER. Its header clashes with glibc's <termios.h>, so this side
// speaks in plain fields and linux/line/line_settings.cpp converts.
#pragma once

#include <cstdint>

namespace tty_line {

const int TERMIOS2_NCCS = 19; // control characters the kernel keeps

struct Termios2Fields {
    uint32_t iflag, oflag, cflag, lflag; // cflag without the rate bits
    uint8_t cc[TERMIOS2_NCCS];
};

// Applies the fields with both speeds `rate` bits per second (BOTHER).
// Returns 0, or -1 with errno.
int termios2_set(int fd, const Termios2Fields& fields, uint32_t rate);
// The line's output speed in bits per second as the kernel keeps it.
// Returns 0, or -1 with errno.
int termios2_rate(int fd, uint32_t& rate);

} // namespace tty_line
