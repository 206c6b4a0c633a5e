#include "linux/poll_point.h"

#include <poll.h>

#include "linux/keyboard.h"
#include "linux/tty_board.h"
#include "linux/signals.h"
#include "serial/serial.h"

namespace {

// A caller that has seen a reading twice is polling the clock.
const unsigned READINGS_BEFORE_WAITING = 2;

struct Repeats {
    int32_t last = 0;
    unsigned count = 0;
};

Repeats repeats[2];

void take_input() {
    tty_board::pump();
    keyboard::pump();
}

} // namespace

namespace poll_point {

void wait(int ms_to_change) {
    pollfd fds[4];
    int count = tty_board::wait_fds(fds, 2);
    if (int fd = keyboard::wait_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (int fd = signals::wake_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (poll(fds, static_cast<nfds_t>(count), ms_to_change) > 0) {
        take_input();
    }
}

bool should_wait(int clock, int32_t now) {
    if (signals::pending() || serial_rx_waiting() > 0) {
        return false; // on the way out, or bytes to work on: never wait
    }
    const Repeats& r = repeats[clock];
    if (r.count >= READINGS_BEFORE_WAITING && r.last == now) {
        return true;
    }
    take_input();
    return false;
}

void note_reading(int clock, int32_t reading) {
    Repeats& r = repeats[clock];
    if (r.count > 0 && r.last == reading) {
        ++r.count;
    } else {
        r.last = reading;
        r.count = 1;
    }
}

} // namespace poll_point
