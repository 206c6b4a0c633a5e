// termios2 (TCGETS2/TCSETS2), the kernel's way to set any rate with
// BOTHER and to keep the input and output rates apart. Its header clashes
// with glibc's <termios.h>, so this side speaks in plain fields and
// linux/line/line_settings.cpp converts.
#pragma once

#include <cstdint>

namespace tty_line {

const int TERMIOS2_NCCS = 19; // control characters the kernel keeps

struct Termios2Fields {
    uint32_t iflag, oflag, cflag, lflag; // cflag without the rate bits
    uint8_t cc[TERMIOS2_NCCS];
};

// A line's whole setting as the kernel keeps it, both rates included,
// however they were set (a B constant, BOTHER, split input and output).
struct KernelSettings {
    alignas(4) unsigned char bytes[44];
};

// Applies the fields with both speeds `rate` bits per second (BOTHER).
// Returns 0, or -1 with errno.
int termios2_set(int fd, const Termios2Fields& fields, uint32_t rate);
// The line's input and output speeds in bits per second as the kernel
// keeps them. Returns 0, or -1 with errno.
int termios2_rates(int fd, uint32_t& input, uint32_t& output);
// Takes a copy of the line's settings, and puts one back as it was.
// Each returns 0, or -1 with errno. The latter is async-signal-safe.
int termios2_save(int fd, KernelSettings& saved);
int termios2_restore(int fd, const KernelSettings& saved);

} // namespace tty_line
