/*
 * Computes when the next RING or caller-ID is due from the start of the spell and the number of
 * rings so far. It keeps no clock and sends nothing: callers pass in the time and report back what
 * they sent, which moves the schedule on.
 */
#include "tools/modemsim/ring_cadence.h"

#include <algorithm>

namespace modemsim {

RingCadence::RingCadence(double first_ring, double ring_every, bool caller_id)
    : first_ring_(first_ring), ring_every_(ring_every), caller_id_(caller_id) {}

void RingCadence::allow(bool allowed, double now) {
    // Repeated calls with true must not restart the spell, or the first RING would keep moving
    // away.
    if (allowed && !since_) {
        since_ = now;
        rings_in_spell_ = 0;
        caller_id_sent_ = false;
    } else if (!allowed) {
        since_.reset();
    }
}

void RingCadence::rang() {
    ++rings_in_spell_;
    ++rings_in_all_;
}

double RingCadence::ring_due() const {
    // Needs a running spell, since `since_` is dereferenced. With a first ring at 1 s and 6 s
    // between rings, RINGs fall due 1, 7 and 13 s into the spell.
    return *since_ + first_ring_ + ring_every_ * rings_in_spell_;
}

// Two seconds after the first RING, or halfway to the second if sooner.
double RingCadence::caller_id_due() const {
    return *since_ + first_ring_ + std::min(2.0, ring_every_ / 2);
}

bool RingCadence::caller_id_wanted() const {
    return caller_id_ && rings_in_spell_ == 1 && !caller_id_sent_;
}

RingCadence::Due RingCadence::due_by(double now) const {
    if (!since_) {
        return Due::Nothing;
    }
    // Tested before the RING, so that a late call still puts the caller ID ahead of the second
    // RING.
    if (caller_id_wanted() && caller_id_due() <= now) {
        return Due::CallerId;
    }
    return ring_due() <= now ? Due::Ring : Due::Nothing;
}

std::optional<double> RingCadence::next() const {
    if (!since_) {
        return std::nullopt;
    }
    return caller_id_wanted() ? std::min(ring_due(), caller_id_due()) : ring_due();
}

} // namespace modemsim
