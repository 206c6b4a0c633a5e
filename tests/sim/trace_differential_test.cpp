// The matcher against the plain algorithm: random streams with random list
// changes, every flag compared after every character.
#include <gtest/gtest.h>

#include "support/sim_fixture.h"
#include "support/trace_differential.h"

namespace {

using namespace testing_support;

class TraceDifferential : public SimTest {};

TEST_F(TraceDifferential, SameFlagsWindowsAndPositionsAsThePlainSearch) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        DifferentialRun run = run_trace_differential(seed, 80000);
        EXPECT_EQ(run.differences, 0u) << "seed " << seed << ": " << run.first_difference;
        // The stream reached what it is meant to exercise.
        EXPECT_GT(run.hits, 1000u) << "seed " << seed;
        EXPECT_GT(run.long_text_hits, 0u) << "seed " << seed;
        EXPECT_GT(run.hits_on_arrival, 0u) << "seed " << seed;
    }
}

} // namespace
