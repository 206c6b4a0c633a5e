// Console output: straight to descriptors 1 and 2 with write(2), no
// buffering and no translation (the terminal turns LF into CR LF).
//
// Output never holds the program: a descriptor that takes nothing for
// STUCK_AFTER_MS (a pipe nobody reads, a terminal stopped with Ctrl-S) is
// given up on, and from then on gets only what it takes at once; once a
// signal has asked the program to stop, nothing waits at all. Each write
// is at most PIPE_BUF bytes after poll said the descriptor has room, so a
// pipe takes it without blocking; a blocking write that still waits (a
// terminal) ends with the next signal.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/services.h"
#include "linux/signals.h"

namespace {

const int STUCK_AFTER_MS = 1000;

bool stuck[3];

int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until `fd` takes output, a signal arrives or `ms` pass.
bool writable_within(int fd, int ms) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
    nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    int ready = poll(fds, count, ms);
    return ready > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

} // namespace

void platform_write(int16_t handle, const char* data, uint16_t length) {
    int fd = handle == CONSOLE_STDERR ? 2 : 1;
    int64_t give_up_at = monotonic_ms() + STUCK_AFTER_MS;
    while (length > 0) {
        int64_t left = stuck[fd] || signals::pending() ? 0 : give_up_at - monotonic_ms();
        if (!writable_within(fd, static_cast<int>(std::max<int64_t>(left, 0)))) {
            if (left <= 0) {
                stuck[fd] = true;
                return; // dropped: nothing takes it
            }
            continue; // a signal, or woken early
        }
        ssize_t n = write(fd, data, std::min<size_t>(length, PIPE_BUF));
        if (n > 0) {
            data += n;
            length = static_cast<uint16_t>(length - n);
            stuck[fd] = false;
            give_up_at = monotonic_ms() + STUCK_AFTER_MS;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue; // the loop looks at the signal and the time again
        }
        return; // closed or broken: nothing more can be said there
    }
}
