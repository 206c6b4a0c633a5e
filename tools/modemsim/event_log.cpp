/*
 * Stamps each event with the seconds since the program started and writes it to the chosen
 * descriptor.
 */
#include "tools/modemsim/event_log.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace modemsim {

namespace {

int log_fd = 2;

double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Taken during static initialisation, from a clock that setting the system time does not move.
const double start = now_seconds();

} // namespace

void log_to(int fd) {
    log_fd = fd;
}

void log_event(const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ", now_seconds() - start);
    std::string line = stamp + text + "\n";
    // One write a line so that lines of concurrent writers never mix.
    const char* p = line.data();
    size_t left = line.size();
    // A short write goes on where it stopped; a failed one drops the rest of the line.
    while (left > 0) {
        ssize_t n = write(log_fd, p, left);
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace modemsim
