#include "serial/hardware/hosted/poll_point.h"

namespace hosted {

namespace {

// A caller that has seen a reading twice is polling the clock.
const unsigned READINGS_BEFORE_WAITING = 2;

} // namespace

void PollPoint::take_input() {
    board_.pump();
    board_.platform().take_keys();
}

void PollPoint::wait(int ms_to_change) {
    if (board_.platform().idle_wait(ms_to_change, board_.lines_may_read())) {
        take_input();
    }
}

bool PollPoint::should_wait(int clock, int32_t now) {
    if (board_.platform().stop_requested() || board_.bytes_waiting() > 0) {
        return false; // on the way out, or bytes to work on: never wait
    }
    const Repeats& r = repeats_[clock];
    if (r.count >= READINGS_BEFORE_WAITING && r.last == now) {
        return true;
    }
    take_input();
    return false;
}

void PollPoint::note_reading(int clock, int32_t reading) {
    Repeats& r = repeats_[clock];
    if (r.count > 0 && r.last == reading) {
        ++r.count;
    } else {
        r.last = reading;
        r.count = 1;
    }
}

} // namespace hosted
