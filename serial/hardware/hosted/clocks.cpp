// The calendar clock (the time of day, whole seconds) and the tick clock
// (PC timer ticks since the start at the PC timer's rate) of a host, both
// counted on the platform's monotonic clock, so that neither goes back.
// The time of day is read once, at the first reading; from then on the
// calendar advances with the monotonic clock, so a step of the wall clock
// (a time server, date -s, a virtual machine resumed) neither stretches
// nor cuts a wait.
#include "common/calendar.h"
#include "platform/services.h"
#include "serial/hardware/hosted/hosted.h"

namespace {

const int64_t NS_PER_SECOND = 1000000000;
// The timer's rate in lowest terms, so that products stay within 64 bits
// and the divisions are by constants.
const int64_t TICKS_PER_PERIOD = TIMER_PERIOD_TICKS;
const int64_t NS_PER_PERIOD = TIMER_PERIOD_SECONDS * NS_PER_SECOND;

struct Start {
    int64_t monotonic_ns;
    int64_t time_of_day_ns;
};

const Start& start() {
    static const Start s{hosted::platform().monotonic_ns(), hosted::platform().time_of_day_ns()};
    return s;
}

int64_t elapsed_ns() {
    return hosted::platform().monotonic_ns() - start().monotonic_ns;
}

int64_t ticks_at(int64_t elapsed) {
    int64_t periods = elapsed / NS_PER_PERIOD, rest = elapsed % NS_PER_PERIOD;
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

// The time of day now, in nanoseconds since 1970, as the first reading
// plus the monotonic time since.
int64_t calendar_ns() {
    return start().time_of_day_ns + elapsed_ns();
}

// Whole seconds, as the low 32 bits of a signed count (it wraps in
// January 2038; only differences matter).
int32_t calendar_of(int64_t ns) {
    int64_t seconds = ns / NS_PER_SECOND - (ns % NS_PER_SECOND < 0 ? 1 : 0);
    return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

int64_t ns_to_next_second(int64_t ns) {
    int64_t into = ns % NS_PER_SECOND;
    return NS_PER_SECOND - (into < 0 ? into + NS_PER_SECOND : into);
}

// How long the calendar may sleep after reading `reading` at `now`: to
// the next second, or, while a wait on the calendar runs, to the second of
// its deadline (nobody looks at the seconds between), unless the platform
// wants to wake each second all the same.
int64_t ns_until_wanted(int64_t now, int32_t reading) {
    int64_t next = ns_to_next_second(now);
    uint32_t deadline = 0;
    if (!calendar_awaited(&deadline) || hosted::platform().calendar_wakes_each_second()) {
        return next;
    }
    int32_t ahead = static_cast<int32_t>(deadline - static_cast<uint32_t>(reading));
    return ahead > 1 ? next + (ahead - 1) * NS_PER_SECOND : next;
}

} // namespace

// Each reading is taken anew after a wait; without one, the first stands.
int32_t platform_calendar_seconds() {
    int64_t now = calendar_ns();
    int32_t reading = calendar_of(now);
    if (hosted::poll_point().should_wait(hosted::CLOCK_CALENDAR, reading)) {
        hosted::poll_point().wait(ms_until(ns_until_wanted(now, reading)));
        reading = calendar_of(calendar_ns());
    }
    hosted::poll_point().note_reading(hosted::CLOCK_CALENDAR, reading);
    return reading;
}

int32_t platform_ticks() {
    int64_t elapsed = elapsed_ns();
    int64_t tick = ticks_at(elapsed);
    if (hosted::poll_point().should_wait(hosted::CLOCK_TICKS, static_cast<int32_t>(tick))) {
        hosted::poll_point().wait(ms_until(tick_start_ns(tick + 1) - elapsed));
        tick = ticks_at(elapsed_ns());
    }
    int32_t reading = static_cast<int32_t>(tick);
    hosted::poll_point().note_reading(hosted::CLOCK_TICKS, reading);
    return reading;
}
