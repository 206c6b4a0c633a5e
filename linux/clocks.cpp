// The calendar clock (the system's time of day, whole seconds) and the
// tick clock (PC timer ticks since the start at the PC timer's rate, from
// CLOCK_MONOTONIC, so it never goes back).
#include <time.h>

#include "platform/services.h"
#include "serial/hardware/hosted/hosted.h"

namespace {

const int64_t NS_PER_SECOND = 1000000000;
// The timer's rate in lowest terms, so that products stay within 64 bits
// and the divisions are by constants.
const int64_t TICKS_PER_PERIOD = TIMER_PERIOD_TICKS;
const int64_t NS_PER_PERIOD = TIMER_PERIOD_SECONDS * NS_PER_SECOND;

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * NS_PER_SECOND + ts.tv_nsec;
}

const int64_t start_ns = monotonic_ns();

int64_t ticks_at(int64_t elapsed_ns) {
    int64_t periods = elapsed_ns / NS_PER_PERIOD, rest = elapsed_ns % NS_PER_PERIOD;
    return periods * TICKS_PER_PERIOD + rest * TICKS_PER_PERIOD / NS_PER_PERIOD;
}

// The first nanosecond at which the clock reads `tick`.
int64_t tick_start_ns(int64_t tick) {
    int64_t periods = tick / TICKS_PER_PERIOD, rest = tick % TICKS_PER_PERIOD;
    return periods * NS_PER_PERIOD + (rest * NS_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
}

// Whole milliseconds, rounded up, so that a wait never ends before the
// clock has moved on.
int ms_until(int64_t ns) {
    return ns <= 0 ? 0 : static_cast<int>((ns + 999999) / 1000000);
}

// The low 32 bits, as a signed count (it wraps in January 2038; only
// differences matter).
int32_t calendar_of(const timespec& t) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(t.tv_sec)));
}

timespec realtime_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

} // namespace

// Each reading is taken anew after a wait; without one, the first stands.
int32_t platform_calendar_seconds() {
    timespec now = realtime_now();
    int32_t reading = calendar_of(now);
    if (hosted::poll_point().should_wait(hosted::CLOCK_CALENDAR, reading)) {
        hosted::poll_point().wait(ms_until(NS_PER_SECOND - now.tv_nsec));
        reading = calendar_of(realtime_now());
    }
    hosted::poll_point().note_reading(hosted::CLOCK_CALENDAR, reading);
    return reading;
}

int32_t platform_ticks() {
    int64_t elapsed = monotonic_ns() - start_ns;
    int64_t tick = ticks_at(elapsed);
    if (hosted::poll_point().should_wait(hosted::CLOCK_TICKS, static_cast<int32_t>(tick))) {
        hosted::poll_point().wait(ms_until(tick_start_ns(tick + 1) - elapsed));
        tick = ticks_at(monotonic_ns() - start_ns);
    }
    int32_t reading = static_cast<int32_t>(tick);
    hosted::poll_point().note_reading(hosted::CLOCK_TICKS, reading);
    return reading;
}
