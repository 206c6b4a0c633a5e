// Runs the library's trace watcher and the plain algorithm side by side on
// one random stream with random list changes, comparing every flag, both
// windows and both write positions after every character.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

struct DifferentialRun {
    uint64_t characters = 0; // fed, NULs included
    uint64_t list_changes = 0;
    uint64_t differences = 0; // characters after which anything differed
    std::string first_difference;
    // How much of the matcher the stream reached: flags set in all, flags
    // of texts longer than 33 characters, and traces hit at the first
    // character after they joined a non-empty list.
    uint64_t hits = 0;
    uint64_t long_text_hits = 0;
    uint64_t hits_on_arrival = 0;
};

// Starts from the library's state with an empty list and leaves it empty.
DifferentialRun run_trace_differential(uint32_t seed, uint64_t characters);

} // namespace testing_support
