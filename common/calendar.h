// Deadlines on the calendar clock. The clock is a signed 32-bit count of
// seconds that wraps (in January 2038 on Linux): a reading is compared
// with a deadline by their signed distance modulo 2^32, which holds across
// the wrap and never overflows.
#pragma once

#include <stdint.h>

#include "platform/services.h"

// The calendar clock now, plus `seconds`.
static inline uint32_t calendar_deadline(int32_t seconds) {
    return static_cast<uint32_t>(platform_calendar_seconds()) + static_cast<uint32_t>(seconds);
}

// Reads the calendar clock: non-zero once it has reached `deadline`.
static inline int16_t calendar_reached(uint32_t deadline) {
    return static_cast<uint32_t>(platform_calendar_seconds()) - deadline < 0x80000000u;
}
