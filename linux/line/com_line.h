// One serial device behind a UART of the hosted board: opened with its
// locks, set up through termios, its modem lines driven and read,
// received bytes read only as far as the board asks (the rest waits in
// the kernel: a pty holds its writer back, a serial driver buffers), and
// everything given back on close. A device that goes away while open is
// reported once on stderr, naming it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "linux/line/termios2.h"
#include "linux/locks/device_lock.h"
#include "serial/hardware/hosted/line.h"

namespace tty_line {

class ComLine : public hosted::Line {
public:
    ComLine() = default;
    ~ComLine() override;
    ComLine(const ComLine&) = delete;
    ComLine& operator=(const ComLine&) = delete;

    // Resolves symlinks, takes the UUCP locks, opens the real path
    // (O_RDWR | O_NOCTTY | O_NONBLOCK), checks that it is a terminal and
    // not the program's own (its controlling terminal, or the one on
    // stdin, stdout or stderr), takes the flock and puts it in raw mode.
    // Returns an empty string, or the reason it failed (nothing is left
    // held then).
    std::string open(const std::string& device, uint16_t divisor, uint8_t line_control) override;
    bool is_open() const override { return fd_ >= 0; }

    // Restores the termios found at open, closes and releases both locks.
    void close() override;
    // The same, but frees nothing (the list of lock files stays as it
    // is). Async-signal-safe.
    void release() override;
    // Drops DTR and raises RTS, as a closing driver leaves the lines.
    // Async-signal-safe.
    void hang_up() override;

    void apply_settings(uint16_t divisor, uint8_t line_control) override;
    void apply_modem_control(uint8_t modem_control) override;
    hosted::ModemInputs modem_inputs() override;
    // Blocks until the byte is written or a bounded wait for room ran out.
    void write_byte(uint8_t byte) override;
    // One read(2) of at most `budget` bytes (again after EINTR).
    size_t read(uint8_t* into, size_t budget) override;

    // The descriptor to wait on for input, or -1.
    int wait_fd() const { return fd_ >= 0 && !gone_ ? fd_ : -1; }

private:
    void set_lines();
    void mark_gone();

    int fd_ = -1;
    std::string device_;
    locks::UucpLock uucp_;
    termios saved_{};
    KernelSettings exact_{};   // the settings found at open, rates as they were
    bool exact_saved_ = false;
    bool gone_ = false;      // end of file, an error or a hangup on the device
    bool has_lines_ = true;  // false once a modem line ioctl said none (a pty)
    bool dtr_ = false, rts_ = false;
    bool lines_known_ = false;
};

} // namespace tty_line
