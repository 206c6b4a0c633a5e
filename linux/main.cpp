// The tollspot command on Linux.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "app/tollspot.h"
#include "linux/exit_path.h"
#include "linux/signals.h"

namespace {

const int32_t LOWEST_RATE = 2;       // 115200 / 2 is the largest divisor that fits 16 bits
const int32_t HIGHEST_RATE = 115200; // divisor 1

// The driver refuses a port or a rate without a word, and the command
// says only "?Couldn't initialize serial port". Standard error gets the
// reason (a device that cannot be opened has given its own already).
void say_why_refused(char** argv) {
    long port = decimal_value(argv[1]);
    long rate = decimal_value(argv[2]);
    if (port != 1 && port != 2) {
        std::fprintf(stderr, "%s: port %ld: no such port; 1 is COM1 and 2 is COM2\n",
                     program_invocation_short_name, port);
    } else if (rate < LOWEST_RATE || rate > HIGHEST_RATE) {
        std::fprintf(stderr, "%s: rate %ld: the port runs at %ld to %ld bits per second\n",
                     program_invocation_short_name, rate, static_cast<long>(LOWEST_RATE),
                     static_cast<long>(HIGHEST_RATE));
    }
}

// A descriptor among 0, 1 and 2 that the caller left closed would be the
// next one a device, pipe or lock file gets, and the banner or a key read
// would then go there: each gets /dev/null first. Taken in order, the
// lowest free descriptor open() gives is the closed one.
void fill_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            (void)open("/dev/null", O_RDWR);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    fill_standard_descriptors();
    signals::install();
    exit_path::install();
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    if (status == STATUS_ERROR && argc == 3) {
        say_why_refused(argv);
    }
    exit_path::run();
    if (int number = signals::pending()) {
        signals::say_interrupted(number);
        status = STATUS_KEY_ABORT;
    }
    // Everything is given back by now and nothing waits in a buffer (the
    // console writes with write(2)): the runtimes' exit has nothing left
    // to do.
    _exit(status);
}
