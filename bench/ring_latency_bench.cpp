// From the modem's RING to the program's exit, for tollspot and the C
// baseline: the benchmark writes CR LF RING CR LF into the pty once the
// program has said it waits and has had a moment to go to sleep, and
// times until the process has ended. Median and 99th percentile of RUNS.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

#include "side_by_side.h"

namespace {

const int RUNS = 100;

std::vector<double> ring_to_exit_us(const Programs& program, benchmark::State& state) {
    std::vector<double> samples;
    for (int run = 0; run < RUNS; ++run) {
        PtyChild child(program.path);
        child.start();
        if (!child.wait_for_output(program.waiting)) {
            state.SkipWithError("no prompt");
            return samples;
        }
        usleep(20 * 1000); // asleep in poll by now
        double start = now_seconds();
        child.send("\r\nRING\r\n");
        rusage usage{};
        int status = child.wait(usage);
        samples.push_back((now_seconds() - start) * 1e6);
        if (status != 1) {
            state.SkipWithError((std::string(program.name) + " missed the RING").c_str());
            return samples;
        }
    }
    return samples;
}

void BM_RingToExit(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> tollspot = ring_to_exit_us(TOLLSPOT_PROGRAM, state);
        std::vector<double> baseline = ring_to_exit_us(BASELINE_PROGRAM, state);
        report_ratio(state, "median_us", percentile(tollspot, 0.5), percentile(baseline, 0.5));
        report_ratio(state, "p99_us", percentile(tollspot, 0.99), percentile(baseline, 0.99));
    }
}
BENCHMARK(BM_RingToExit)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
