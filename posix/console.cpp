// Console output: straight to descriptors 1 and 2 with write(2), no
// buffering and no translation (the terminal turns LF into CR LF). Once a
// signal has asked the program to stop, output that cannot go out at once
// is dropped.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/services.h"
#include "posix/signals.h"

void platform_write(int16_t handle, const char* data, uint16_t length) {
    int fd = handle == CONSOLE_STDERR ? 2 : 1;
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n > 0) {
            data += n;
            length = static_cast<uint16_t>(length - n);
            continue;
        }
        // A signal that ends the run also ends a write that cannot go on
        // (a pipe nobody reads).
        if (n < 0 && errno == EINTR && !signals_pending()) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && !signals_pending()) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        return; // closed or broken: nothing more can be said there
    }
}
