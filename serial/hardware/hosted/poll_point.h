// Where a hosted program sleeps. The loops of the core poll at full
// speed: the ring wait reads the calendar clock, tests for a key and
// takes a byte each pass; the timed waits read the tick clock and take a
// byte. Every clock reading passes here, and a reading that would give
// the caller the same value for the third time in a row (the caller is
// polling, and its last pass found nothing to do) first waits, while the
// receive buffer is empty and nobody asked us to stop, for the clock to
// change, a byte on a line, a key or a stop request, whichever comes
// first (Platform::idle_wait). Waking on each of them keeps every pass
// that sees a change where the loop would have seen it.
//
// A clock service reads its clock, then:
//
//   if (point.should_wait(CLOCK_TICKS, now)) {
//       point.wait(ms_until_the_next_tick);
//       now = read the clock again;
//   }
//   point.note_reading(CLOCK_TICKS, now);
//
// While bytes wait in the receive buffer nothing here touches the lines:
// the program takes them first.
#pragma once

#include <cstdint>

#include "serial/hardware/hosted/hosted_board.h"

namespace hosted {

enum { CLOCK_CALENDAR = 0, CLOCK_TICKS = 1 };

class PollPoint {
public:
    explicit PollPoint(HostedBoard& board) : board_(board) {}

    // At a clock reading: `now` is what the clock reads. Takes in what the
    // lines and the keyboard have, or returns true when the caller should
    // wait and read the clock again.
    bool should_wait(int clock, int32_t now);
    // Waits for a byte, a key, a stop request or `ms_to_change`, when the
    // clock reads something else; takes in what woke it.
    void wait(int ms_to_change);
    // After it: the reading the caller got.
    void note_reading(int clock, int32_t reading);

private:
    struct Repeats {
        int32_t last = 0;
        unsigned count = 0;
    };

    void take_input();

    HostedBoard& board_;
    Repeats repeats_[2];
};

} // namespace hosted
