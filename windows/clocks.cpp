// The calendar clock (the system's time, whole seconds) and the tick clock
// (PC timer ticks since the start, 1573040 in 24 hours), both driven by
// the performance counter from the start: the calendar is the system time
// read once at the start plus the counter's time since, so a step of the
// wall clock (a time server, the user) neither stretches nor cuts a wait,
// and the tick clock never goes back.
#include "windows/win32.h"

#include "platform/services.h"
#include "serial/hardware/hosted/hosted.h"

namespace {

typedef unsigned __int128 wide;

const int64_t UNITS_PER_SECOND = 10000000;                 // FILETIME's 100 ns
const int64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000; // 1970-01-01 in 100 ns since 1601
// The timer's rate in lowest terms (platform/services.h).
const uint64_t PERIOD_TICKS = TIMER_PERIOD_TICKS;
const uint64_t PERIOD_SECONDS = TIMER_PERIOD_SECONDS;

struct Start {
    int64_t counter;
    int64_t frequency;
    int64_t system_units; // 100 ns since 1970
};

const Start& start() {
    static const Start s = [] {
        Start t{};
        LARGE_INTEGER f, c;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&c);
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        t.frequency = f.QuadPart;
        t.counter = c.QuadPart;
        t.system_units = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                              ft.dwLowDateTime) -
                         UNIX_EPOCH_IN_FILETIME;
        return t;
    }();
    return s;
}

// Counter counts since the start.
uint64_t elapsed_counts() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    int64_t d = c.QuadPart - start().counter;
    return d > 0 ? static_cast<uint64_t>(d) : 0;
}

int64_t calendar_units(uint64_t counts) {
    const Start& s = start();
    return s.system_units + static_cast<int64_t>(static_cast<wide>(counts) * UNITS_PER_SECOND /
                                                 static_cast<uint64_t>(s.frequency));
}

// The low 32 bits of the seconds since 1970, as a signed count (only
// differences matter).
int32_t calendar_of(int64_t units) {
    return static_cast<int32_t>(static_cast<uint32_t>(units / UNITS_PER_SECOND));
}

uint64_t ticks_of(uint64_t counts) {
    return static_cast<uint64_t>(static_cast<wide>(counts) * PERIOD_TICKS /
                                 (PERIOD_SECONDS * static_cast<uint64_t>(start().frequency)));
}

// Whole milliseconds from `counts` to the counter reading `target`,
// rounded up, so that a wait never ends before the clock has moved on.
uint32_t ms_between(uint64_t counts, uint64_t target) {
    if (target <= counts) {
        return 0;
    }
    uint64_t f = static_cast<uint64_t>(start().frequency);
    return static_cast<uint32_t>(((target - counts) * 1000 + f - 1) / f);
}

uint64_t last_tick;

} // namespace

// Each reading is taken anew after a wait; without one, the first stands.
int32_t platform_calendar_seconds() {
    uint64_t counts = elapsed_counts();
    int64_t units = calendar_units(counts);
    int32_t reading = calendar_of(units);
    if (hosted::poll_point().should_wait(hosted::CLOCK_CALENDAR, reading)) {
        int64_t to_next = UNITS_PER_SECOND - units % UNITS_PER_SECOND;
        hosted::poll_point().wait(static_cast<int>((to_next + 9999) / 10000));
        reading = calendar_of(calendar_units(elapsed_counts()));
    }
    hosted::poll_point().note_reading(hosted::CLOCK_CALENDAR, reading);
    return reading;
}

int32_t platform_ticks() {
    uint64_t counts = elapsed_counts();
    uint64_t tick = ticks_of(counts);
    if (hosted::poll_point().should_wait(hosted::CLOCK_TICKS, static_cast<int32_t>(tick))) {
        uint64_t f = static_cast<uint64_t>(start().frequency);
        uint64_t next_at = static_cast<uint64_t>(
            (static_cast<wide>(tick + 1) * PERIOD_SECONDS * f + PERIOD_TICKS - 1) / PERIOD_TICKS);
        hosted::poll_point().wait(static_cast<int>(ms_between(counts, next_at)));
        tick = ticks_of(elapsed_counts());
    }
    if (tick < last_tick) {
        tick = last_tick;
    }
    last_tick = tick;
    int32_t reading = static_cast<int32_t>(tick);
    hosted::poll_point().note_reading(hosted::CLOCK_TICKS, reading);
    return reading;
}
