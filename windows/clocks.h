// The two clocks of Windows in nanoseconds, for the hosted board's
// calendar and tick clocks.
#pragma once

#include <cstdint>

namespace clocks {

// The performance counter: never goes back; its origin is the system's.
int64_t monotonic_ns();
// The system time (UTC), since 1970.
int64_t time_of_day_ns();

} // namespace clocks
