// Where the program sleeps. The core's loops poll at full speed: the ring
// wait reads the calendar clock, tests for a key and takes a byte each
// pass; the timed waits read the tick clock and take a byte. Every clock
// reading passes here, and one that would give its caller the same value
// for the third time in a row (the caller is polling, and its last pass
// found nothing to do) first waits, while the receive buffer is empty,
// for the clock to change, a key or a break on the console, or the next
// look at the open lines, whichever comes first.
//
// The lines are looked at every LINE_POLL_MS while the program is idle:
// a Win32 port read is polled (Wine on a pty has no working wait for a
// port's bytes).
#pragma once

#include <cstdint>

namespace idle_wait {

enum { CLOCK_CALENDAR = 0, CLOCK_TICKS = 1 };
enum { LINE_POLL_MS = 10 };

// At a clock reading `now`: takes in what the lines and the console have,
// or returns true when the caller should wait() and read again.
bool should_wait(int clock, int32_t now);
// Sleeps as above, at most `ms_to_change`.
void wait(uint32_t ms_to_change);
// After it: the reading the caller got.
void note_reading(int clock, int32_t reading);

} // namespace idle_wait
