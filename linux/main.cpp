// The tollspot command on Linux.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/tollspot.h"
#include "linux/exit_path.h"
#include "linux/signals.h"
#include "serial/hardware/hosted/argument_refusal.h"
#include "serial/hardware/hosted/hosted.h"

namespace {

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
    if (std::string why = hosted::unexplained_refusal(status, argc, argv); !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    }
    exit_path::run();
    if (int number = signals::pending()) {
        signals::say_interrupted(number);
        status = STATUS_KEY_ABORT;
    }
    // Everything is given back by now and nothing waits in a buffer (the
    // console writes with write(2), standard error is unbuffered): the
    // runtimes' exit has nothing left to do.
    _exit(status);
}
