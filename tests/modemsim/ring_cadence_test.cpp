// The ring cadence without a process: what is due when, as a line is
// allowed to ring, rings, sends its caller ID and is stopped.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/modemsim/ring_cadence.h"

namespace {

using modemsim::RingCadence;
using Due = RingCadence::Due;

// One step of a case: at `now`, tell the cadence something, then see what
// is due and when the next thing is.
struct Step {
    // Seconds on a clock that exists only in the table; nothing sleeps, so long gaps cost no time.
    double now;
    // Look tells the cadence nothing: it checks that the passing of time alone makes something
    // due.
    enum { Allow, Stop, Rang, CallerIdSent, Look } tell;
    Due due;
    // Empty while ringing is not allowed. An overdue event keeps its planned time, so this may lie
    // before `now`.
    std::optional<double> next;
};

struct Case {
    const char* name;
    double first_ring, ring_every;
    bool caller_id;
    std::vector<Step> steps;
};

const Case CASES[] = {
    {"rings first after --first-ring, then every --ring-every",
     1.0, 6.0, false,
     {{10.0, Step::Allow, Due::Nothing, 11.0},
      {10.9, Step::Look, Due::Nothing, 11.0},
      {11.0, Step::Look, Due::Ring, 11.0},
      {11.0, Step::Rang, Due::Nothing, 17.0},
      {17.5, Step::Look, Due::Ring, 17.0},
      {17.5, Step::Rang, Due::Nothing, 23.0}}},
    {"caller ID two seconds after the first RING",
     1.0, 6.0, true,
     {{0.0, Step::Allow, Due::Nothing, 1.0},
      {1.0, Step::Rang, Due::Nothing, 3.0},
      {3.0, Step::Look, Due::CallerId, 3.0},
      {3.0, Step::CallerIdSent, Due::Nothing, 7.0},
      {7.0, Step::Rang, Due::Nothing, 13.0}}},
    {"caller ID halfway to a second RING that comes sooner",
     0.0, 1.0, true,
     {{0.0, Step::Allow, Due::Ring, 0.0},
      {0.0, Step::Rang, Due::Nothing, 0.5},
      {0.6, Step::Look, Due::CallerId, 0.5}}},
    {"stopping ends the spell; allowing again starts a new one",
     1.0, 6.0, true,
     {{0.0, Step::Allow, Due::Nothing, 1.0},
      {1.0, Step::Rang, Due::Nothing, 3.0},
      {2.0, Step::Stop, Due::Nothing, std::nullopt},
      {50.0, Step::Look, Due::Nothing, std::nullopt},
      {60.0, Step::Allow, Due::Nothing, 61.0},
      {61.0, Step::Rang, Due::Nothing, 63.0}}}, // the new call's caller ID is due again
    {"still allowed: the spell goes on from where it began",
     1.0, 6.0, false,
     {{0.0, Step::Allow, Due::Nothing, 1.0},
      {5.0, Step::Allow, Due::Ring, 1.0}}}, // the first RING, overdue: not started again
    {"a RING a script sends counts in the spell",
     1.0, 6.0, false,
     {{0.0, Step::Allow, Due::Nothing, 1.0},
      {0.5, Step::Rang, Due::Nothing, 7.0}}},
};

TEST(RingCadence, WhatIsDueWhen) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new cadence for each case, but one for all its steps, since each step builds on the
        // state the earlier ones left.
        RingCadence cadence(c.first_ring, c.ring_every, c.caller_id);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (s.tell) {
            case Step::Allow:
            case Step::Stop:
                cadence.allow(s.tell == Step::Allow, s.now);
                break;
            case Step::Rang:
                // No time is passed here or for the caller ID, so what comes next can only be
                // worked out from the plan.
                cadence.rang();
                break;
            case Step::CallerIdSent:
                cadence.caller_id_sent();
                break;
            case Step::Look:
                break;
            }
            // Asked after the step's event has been told, so a Rang step expects what is due once
            // that RING is out of the way.
            EXPECT_EQ(cadence.due_by(s.now), s.due);
            // Compared exactly, which works because the expected times are whole or end in .5 and
            // have exact binary values.
            EXPECT_EQ(cadence.next(), s.next);
        }
    }
}

// Two rings, a stop and one more ring: the count for the spell starts again at 1 when ringing is
// allowed anew, while the run's total goes on to 3.
TEST(RingCadence, CountsTheRingsOfTheSpellAndOfTheWholeRun) {
    RingCadence cadence(1.0, 6.0, false);
    cadence.allow(true, 0.0);
    cadence.rang();
    cadence.rang();
    cadence.allow(false, 8.0);
    cadence.allow(true, 9.0);
    cadence.rang();
    EXPECT_EQ(cadence.rings_in_spell(), 1);
    EXPECT_EQ(cadence.rings_in_all(), 3);
}

} // namespace
