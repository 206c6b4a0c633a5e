/*
 * Wraps the TCGETS2 and TCSETS2 ioctls twice: as plain fields and numeric rates, and as raw bytes
 * that go back unconverted.
 */
#include "linux/line/termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace tty_line {

// 16 bytes of flags, 1 of line discipline, 19 of characters and 8 of speeds make 44; a smaller
// buffer would be overrun by TCGETS2.
static_assert(sizeof(termios2) == sizeof(KernelSettings::bytes), "the kernel's termios2 as it is");

int termios2_set(int fd, const Termios2Fields& fields, uint32_t rate) {
    termios2 t{};
    t.c_iflag = fields.iflag;
    t.c_oflag = fields.oflag;
    // BOTHER in both the output and the shifted input field makes the kernel read c_ospeed and
    // c_ispeed as numbers, such as 14400.
    t.c_cflag = (fields.cflag & ~(CBAUD | CIBAUD)) | BOTHER | (BOTHER << IBSHIFT);
    t.c_lflag = fields.lflag;
    std::memcpy(t.c_cc, fields.cc, sizeof fields.cc);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t);
}

int termios2_rates(int fd, uint32_t& input, uint32_t& output) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return -1;
    }
    input = t.c_ispeed;
    output = t.c_ospeed;
    return 0;
}

int termios2_save(int fd, KernelSettings& saved) {
    return ioctl(fd, TCGETS2, saved.bytes);
}

// Takes effect at once, without draining output first.
int termios2_restore(int fd, const KernelSettings& saved) {
    return ioctl(fd, TCSETS2, saved.bytes);
}

} // namespace tty_line
