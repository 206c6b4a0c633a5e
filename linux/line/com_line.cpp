#include "linux/line/com_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "linux/line/line_settings.h"
#include "linux/line/termios2.h"
#include "serial/hardware/registers.h"

namespace tty_line {

namespace {

// How long a transmitted byte may wait for room in the device's output
// buffer before it is dropped (a stuck line must not hang the program).
const int WRITE_WAIT_MS = 2000;

bool no_such_line(int error) {
    return error == ENOTTY || error == EINVAL;
}

// Whether `fd` is the terminal this program runs on: /dev/tty, the
// controlling terminal by its own name (only of that one does the kernel
// tell a session to us), or the terminal of a standard descriptor.
// Driving it as a modem line would leave the user's terminal raw at the
// line's rate.
bool is_own_terminal(int fd) {
    struct stat line{};
    if (fstat(fd, &line) != 0 || !S_ISCHR(line.st_mode)) {
        return false;
    }
    pid_t session = 0;
    if (line.st_rdev == makedev(5, 0) || ioctl(fd, TIOCGSID, &session) == 0) {
        return true;
    }
    for (int standard = 0; standard <= 2; ++standard) {
        struct stat s{};
        if (fstat(standard, &s) == 0 && S_ISCHR(s.st_mode) && s.st_rdev == line.st_rdev) {
            return true;
        }
    }
    return false;
}

} // namespace

ComLine::~ComLine() {
    close();
}

std::string ComLine::open(const std::string& device, uint16_t divisor, uint8_t line_control) {
    // Locks and opening go by the real path, so that /dev/modem and
    // /dev/ttyUSB0 are one line to us and to our peers.
    char* resolved = realpath(device.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::strerror(errno);
    }
    std::string real = resolved;
    free(resolved);
    std::string reason = locks::take_uucp_lock(locks::lock_names_for(device, real), uucp_);
    if (!reason.empty()) {
        return reason;
    }
    int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        locks::release_uucp_lock(uucp_);
        return reason;
    }
    if (tcgetattr(fd, &saved_) != 0) {
        reason = errno == ENOTTY ? "not a terminal" : std::strerror(errno);
    } else if (is_own_terminal(fd)) {
        reason = "the terminal this program runs on, not a modem line";
    } else {
        reason = locks::take_flock(fd);
    }
    if (!reason.empty()) {
        ::close(fd);
        locks::release_uucp_lock(uucp_);
        return reason;
    }
    // Given back as the kernel has it: a rate set with BOTHER, or split
    // input and output rates, are not in saved_'s speed bits.
    exact_saved_ = tty_line::termios2_save(fd, exact_) == 0;
    fd_ = fd;
    device_ = device;
    gone_ = false;
    has_lines_ = true;
    lines_known_ = false;
    apply_settings(divisor, line_control);
    return {};
}

void ComLine::close() {
    release();
    locks::forget_uucp_lock(uucp_); // the files went with release()
}

void ComLine::release() {
    if (fd_ < 0) {
        return;
    }
    if (!exact_saved_ || tty_line::termios2_restore(fd_, exact_) != 0) {
        tcsetattr(fd_, TCSANOW, &saved_);
    }
    ::close(fd_); // also gives up the flock
    fd_ = -1;
    locks::remove_uucp_lock_files(uucp_);
}

void ComLine::hang_up() {
    if (fd_ < 0 || gone_ || !has_lines_) {
        return;
    }
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &dtr);
    ioctl(fd_, TIOCMBIS, &rts);
}

void ComLine::mark_gone() {
    if (gone_) {
        return;
    }
    gone_ = true;
    // Said at once, so that a wait that goes on to its time-out does not
    // pass for a check that was made.
    std::string line = std::string(program_invocation_short_name) + ": " + device_ +
                       ": the line went away; nothing more can be received\n";
    (void)!::write(2, line.data(), line.size());
}

void ComLine::apply_settings(uint16_t divisor, uint8_t line_control) {
    if (fd_ < 0 || gone_) {
        return;
    }
    termios t = termios_for(saved_, divisor, line_control);
    uint32_t rate = divisor_rate(divisor);
    if (line_has_settings(fd_, t, rate)) {
        return;
    }
    set_line_settings(fd_, t, rate);
    // Applying termios can change DTR and RTS: put ours back.
    set_lines();
}

void ComLine::apply_modem_control(uint8_t modem_control) {
    bool dtr = (modem_control & MCR_DTR) != 0;
    bool rts = (modem_control & MCR_RTS) != 0;
    bool changed = !lines_known_ || dtr != dtr_ || rts != rts_;
    dtr_ = dtr;
    rts_ = rts;
    lines_known_ = true;
    if (changed) {
        set_lines();
    }
}

void ComLine::set_lines() {
    // Until the driver writes modem control, the lines stay as the open
    // left them.
    if (fd_ < 0 || gone_ || !has_lines_ || !lines_known_) {
        return;
    }
    int up = (dtr_ ? TIOCM_DTR : 0) | (rts_ ? TIOCM_RTS : 0);
    int down = (dtr_ ? 0 : TIOCM_DTR) | (rts_ ? 0 : TIOCM_RTS);
    if ((up != 0 && ioctl(fd_, TIOCMBIS, &up) != 0) || (down != 0 && ioctl(fd_, TIOCMBIC, &down) != 0)) {
        if (no_such_line(errno)) {
            has_lines_ = false;
        }
    }
}

hosted::ModemInputs ComLine::modem_inputs() {
    if (fd_ < 0 || gone_) {
        return hosted::ModemInputs{false, false, false, false};
    }
    if (has_lines_) {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) == 0) {
            return hosted::ModemInputs{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_RI) != 0,
                               (bits & TIOCM_CD) != 0};
        }
        if (no_such_line(errno)) {
            has_lines_ = false;
        } else if (errno == EIO || errno == ENXIO) {
            mark_gone();
            return hosted::ModemInputs{false, false, false, false};
        }
    }
    // No modem lines (a pty): a modem that is on and has no call.
    return hosted::ModemInputs{true, true, false, false};
}

void ComLine::write_byte(uint8_t byte) {
    if (fd_ < 0 || gone_) {
        return;
    }
    int waited_ms = 0;
    for (;;) {
        ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) {
            return;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && waited_ms < WRITE_WAIT_MS) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 10);
            waited_ms += 10;
            continue;
        }
        if (n < 0 && (errno == EIO || errno == ENXIO)) {
            mark_gone();
        }
        return; // dropped: the line is stuck or gone
    }
}

size_t ComLine::read(uint8_t* into, size_t budget) {
    if (fd_ < 0 || gone_ || budget == 0) {
        return 0;
    }
    for (;;) {
        ssize_t n = ::read(fd_, into, budget);
        if (n > 0) {
            return static_cast<size_t>(n);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return 0;
        }
        // End of file, EIO, ENXIO: the device went away (a USB modem
        // unplugged, the far end of a pty closed). Stop reading from it.
        mark_gone();
        return 0;
    }
}

} // namespace tty_line
