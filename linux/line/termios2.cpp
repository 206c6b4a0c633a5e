#include "linux/line/termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace tty_line {

int termios2_set(int fd, const Termios2Fields& fields, uint32_t rate) {
    termios2 t{};
    t.c_iflag = fields.iflag;
    t.c_oflag = fields.oflag;
    t.c_cflag = (fields.cflag & ~(CBAUD | CIBAUD)) | BOTHER | (BOTHER << IBSHIFT);
    t.c_lflag = fields.lflag;
    std::memcpy(t.c_cc, fields.cc, sizeof fields.cc);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t);
}

int termios2_rate(int fd, uint32_t& rate) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return -1;
    }
    rate = t.c_ospeed;
    return 0;
}

} // namespace tty_line
