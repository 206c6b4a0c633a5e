#include "poll_point.h"

#include <poll.h>

#include <algorithm>

#include "posix/keyboard.h"
#include "posix/posix_lines.h"
#include "posix/signals.h"
#include "serial/serial.h"

namespace {

// Calls that find nothing to do before the platform starts to wait.
const unsigned IDLE_CALLS_BEFORE_WAITING = 100;
// The longest wait of one call.
const int MAX_WAIT_MS = 10;

unsigned idle_calls = 0;
uint16_t last_waiting = 0;

} // namespace

void poll_point(int max_wait_ms) {
    if (signals_pending()) {
        return; // the program is on its way out: never wait
    }
    size_t activity = posix_lines_pump() + keyboard_pump();
    // The program taking bytes out of the receive buffer counts as work.
    uint16_t waiting = serial_rx_waiting();
    bool consuming = waiting != last_waiting;
    last_waiting = waiting;
    if (activity > 0 || consuming) {
        idle_calls = 0;
        return;
    }
    if (idle_calls < IDLE_CALLS_BEFORE_WAITING) {
        ++idle_calls;
        return;
    }
    pollfd fds[4];
    int count = posix_lines_wait_fds(fds, 2);
    if (int fd = keyboard_wait_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (int fd = signals_wake_fd(); fd >= 0) {
        fds[count++] = pollfd{fd, POLLIN, 0};
    }
    poll(fds, static_cast<nfds_t>(count), std::clamp(max_wait_ms, 0, MAX_WAIT_MS));
    if (posix_lines_pump() + keyboard_pump() > 0) {
        idle_calls = 0;
    }
}
