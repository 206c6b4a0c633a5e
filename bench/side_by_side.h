// Each Linux benchmark runs the same job with tollspot and with the C
// baseline (ring_baseline, built in the same run) and reports both and
// their ratio: the figures to quote are the ratios, which hold on any
// machine, not the times.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pty_child.h"

struct Programs {
    const char* name;
    const char* path;
    const char* waiting; // the end of what it says before it waits
};

inline const Programs TOLLSPOT_PROGRAM{"tollspot", TOLLSPOT_PATH, "abort next operation.\n"};
inline const Programs BASELINE_PROGRAM{"baseline", BASELINE_PATH, "for RING.\n"};

// `tollspot_value / baseline_value` under the counter `name`, with both.
inline void report_ratio(benchmark::State& state, const std::string& name, double tollspot_value,
                         double baseline_value) {
    state.counters["tollspot_" + name] = tollspot_value;
    state.counters["baseline_" + name] = baseline_value;
    state.counters[name + "_ratio"] = baseline_value > 0 ? tollspot_value / baseline_value : 0;
}

// The value below which `share` of the samples lie (nearest rank).
inline double percentile(std::vector<double> samples, double share) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(samples.size()) + 0.999999);
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}
