// The long differential run of the trace matcher against the plain
// algorithm. Run:
//   build/host/bench/trace_differential [characters [seed]]
// (10 million characters and seed 1 by default). Exit status 1 when any
// flag, window or write position differed.
#include <cstdio>
#include <cstdlib>

#include "support/trace_differential.h"

int main(int argc, char** argv) {
    unsigned long long characters = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000ull;
    unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1ul;
    testing_support::DifferentialRun run =
        testing_support::run_trace_differential(static_cast<uint32_t>(seed), characters);
    std::printf("seed %lu: %llu characters, %llu list changes, %llu flags set "
                "(%llu of texts over 33 characters, %llu at a trace's first character), "
                "%llu differences\n",
                seed, static_cast<unsigned long long>(run.characters),
                static_cast<unsigned long long>(run.list_changes),
                static_cast<unsigned long long>(run.hits),
                static_cast<unsigned long long>(run.long_text_hits),
                static_cast<unsigned long long>(run.hits_on_arrival),
                static_cast<unsigned long long>(run.differences));
    if (run.differences != 0) {
        std::printf("first: %s\n", run.first_difference.c_str());
        return 1;
    }
    return 0;
}
