// Deadlines on the calendar clock. The clock is a signed 32-bit count of
// seconds that wraps (in January 2038 on Linux): a reading is compared
// with a deadline by their signed distance modulo 2^32, which holds across
// the wrap and never overflows.
//
// A wait on the calendar (the ring wait, wait_seconds) only compares the
// clock with its deadline: nobody looks at the seconds in between. So the
// deadline is kept while the wait runs, and a platform may ask for it
// (calendar_awaited) to sleep until then rather than wake at each second.
#pragma once

#include <stdint.h>

#include "platform/services.h"

// The wait in progress and its end; kept apart from the core (in
// tollspot_calendar) so that a platform that asks does not depend on it.
void calendar_await(uint32_t deadline);
void calendar_await_end();
// Non-zero while a wait on the calendar runs, with its deadline put in
// `deadline`.
int16_t calendar_awaited(uint32_t* deadline);

// The calendar clock now, plus `seconds`; a wait until then begins.
static inline uint32_t calendar_deadline(int32_t seconds) {
    uint32_t deadline = static_cast<uint32_t>(platform_calendar_seconds()) + static_cast<uint32_t>(seconds);
    calendar_await(deadline);
    return deadline;
}

// Reads the calendar clock: non-zero once it has reached `deadline`, and
// then the wait is over.
static inline int16_t calendar_reached(uint32_t deadline) {
    if (static_cast<uint32_t>(platform_calendar_seconds()) - deadline < 0x80000000u) {
        calendar_await_end();
        return 1;
    }
    return 0;
}
