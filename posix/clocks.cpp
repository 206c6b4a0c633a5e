// The calendar clock (the system's time of day, whole seconds) and the
// tick clock (PC timer ticks since the start: 1573040 in 24 hours, from
// CLOCK_MONOTONIC, so it never goes back).
#include <time.h>

#include "platform/services.h"
#include "posix/poll_point.h"

namespace {

const int64_t NS_PER_SECOND = 1000000000;
const int64_t TICKS_PER_DAY = 1573040;
const int64_t NS_PER_DAY = 86400 * NS_PER_SECOND;

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * NS_PER_SECOND + ts.tv_nsec;
}

const int64_t start_ns = monotonic_ns();

int64_t ticks_at(int64_t elapsed_ns) {
    return static_cast<int64_t>(static_cast<__int128>(elapsed_ns) * TICKS_PER_DAY / NS_PER_DAY);
}

int64_t tick_start_ns(int64_t tick) {
    // The first nanosecond at which the clock reads `tick`.
    __int128 product = static_cast<__int128>(tick) * NS_PER_DAY;
    return static_cast<int64_t>((product + TICKS_PER_DAY - 1) / TICKS_PER_DAY);
}

// Whole milliseconds, rounded up, so that a wait never ends before the
// clock has moved on.
int ms_until(int64_t ns) {
    return ns <= 0 ? 0 : static_cast<int>((ns + 999999) / 1000000);
}

} // namespace

int32_t platform_calendar_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    poll_point(ms_until(NS_PER_SECOND - now.tv_nsec));
    // The low 32 bits, as a signed count: only differences matter.
    return static_cast<int32_t>(static_cast<int64_t>(time(nullptr)));
}

int32_t platform_ticks() {
    int64_t elapsed = monotonic_ns() - start_ns;
    poll_point(ms_until(tick_start_ns(ticks_at(elapsed) + 1) - elapsed));
    return static_cast<int32_t>(ticks_at(monotonic_ns() - start_ns));
}
