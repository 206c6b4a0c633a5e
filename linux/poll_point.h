// Where the program sleeps. The loops of the core poll at full speed: the
// ring wait reads the calendar clock, tests for a key and takes a byte
// each pass; the timed waits read the tick clock and take a byte. Every
// clock reading passes here, and a reading that would give the caller the
// same value for the third time in a row (the caller is polling, and its
// last pass found nothing to do) first waits in poll, while the receive
// buffer is empty and no signal has asked us to stop, for the clock to
// change, a byte on a line, a key on the terminal or a signal, whichever
// comes first. Waking on each of them keeps every pass that sees a change
// where the loop would have seen it.
//
// While bytes wait in the receive buffer nothing here touches the lines:
// the program takes them first.
#pragma once

#include <cstdint>

namespace poll_point {

// At a clock reading: `now` is what the clock reads. Takes in what the
// lines and the terminal have, or returns true when the caller should
// wait (poll_point::wait) and read the clock again.
bool should_wait(int clock, int32_t now);
// Waits for a byte, a key, a signal or `ms_to_change`, when the clock
// reads something else.
void wait(int ms_to_change);
// After it: the reading the caller got.
void note_reading(int clock, int32_t reading);

enum { CLOCK_CALENDAR = 0, CLOCK_TICKS = 1 };

} // namespace poll_point
