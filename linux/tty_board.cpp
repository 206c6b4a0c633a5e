// The Linux build's pieces of the hosted board (serial/hardware/hosted/):
// a real tty behind each UART (linux/line/com_line.h), the device COMn
// names (linux/line/com_device.h: the client's choice, $TOLLSPOT_COMn,
// else /dev/ttyS0 and /dev/ttyS1), the ending signals held back while a
// line is opened, the idle wait: poll on the lines, the terminal and the
// signals' wake pipe, and the clocks: CLOCK_MONOTONIC and CLOCK_REALTIME.
#include "linux/tty_board.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <string>

#include "linux/exit_path.h"
#include "linux/keyboard.h"
#include "linux/line/com_device_choice.h"
#include "linux/line/com_line.h"
#include "linux/signals.h"
#include "platform/services.h"
#include "serial/hardware/hosted/hosted.h"

namespace {

class LinuxPlatform : public hosted::Platform {
public:
    hosted::Line& line(int com) override { return lines_[com - 1]; }
    hosted::DeviceChoice device(int com) override { return tty_line::com_device(com); }
    const char* program_name() override { return program_invocation_short_name; }
    void say(const std::string& line) override {
        platform_write(CONSOLE_STDERR, line.data(), static_cast<uint16_t>(line.size()));
    }

    // A signal that comes while the lock is taken and the line set up
    // waits until the clean-up that gives them back is in place: termios
    // and locks given back at exit and on a signal, also for library
    // clients.
    void begin_open() override { signals::hold(before_open_); }
    void end_open(bool opened) override {
        if (opened) {
            exit_path::install();
            signals::install_for_library();
        }
        signals::release(before_open_);
    }

    bool stop_requested() override { return signals::pending() != 0; }
    void take_keys() override { keyboard::pump(); }
    bool idle_wait(int ms, bool lines_wanted) override;

    int64_t monotonic_ns() override { return clock_ns(CLOCK_MONOTONIC); }
    int64_t time_of_day_ns() override { return clock_ns(CLOCK_REALTIME); }
    // A job in the background looks each second whether it is in the
    // foreground again (bash's fg sends a running job no signal).
    bool calendar_wakes_each_second() override { return keyboard::waits_for_foreground(); }

private:
    static int64_t clock_ns(clockid_t clock) {
        timespec ts{};
        clock_gettime(clock, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    tty_line::ComLine lines_[2];
    sigset_t before_open_{};
};

bool LinuxPlatform::idle_wait(int ms, bool lines_wanted) {
    pollfd fds[4];
    int count = 0;
    for (const tty_line::ComLine& line : lines_) {
        if (int fd = line.wait_fd(); lines_wanted && fd >= 0) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    if (int fd = keyboard::wait_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (int fd = signals::wake_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    return poll(fds, static_cast<nfds_t>(count), ms) > 0;
}

} // namespace

hosted::Platform& hosted::platform() {
    static LinuxPlatform* the_platform = new LinuxPlatform(); // lives until the process ends
    return *the_platform;
}

namespace tty_board {

void hang_up() {
    hosted::hang_up_lines();
}

void release_all() {
    hosted::release_lines();
}

} // namespace tty_board
