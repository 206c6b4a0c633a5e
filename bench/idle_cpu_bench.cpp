// What a wait with nothing happening costs in CPU time: the whole command
// waiting its 7 seconds beside the C baseline doing the same, and the
// library's timed wait in this process (shorter, several runs).
// cpu_share is CPU seconds per second of wall time: 1.0 would be a core
// spinning.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "pty_port.h"
#include "side_by_side.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

// CPU seconds of one silent 7 s wait of `program`.
double silent_wait_cpu(const Programs& program, benchmark::State& state) {
    PtyChild child(program.path);
    child.start();
    rusage usage{};
    int status = child.wait(usage);
    if (status != 0) {
        state.SkipWithError((std::string(program.name) + " did not time out").c_str());
    }
    return cpu_seconds(usage);
}

void BM_SilentWaitCpu(benchmark::State& state) {
    for (auto _ : state) {
        double tollspot = silent_wait_cpu(TOLLSPOT_PROGRAM, state);
        double baseline = silent_wait_cpu(BASELINE_PROGRAM, state);
        report_ratio(state, "cpu_ms", tollspot * 1e3, baseline * 1e3);
    }
}
BENCHMARK(BM_SilentWaitCpu)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TimedWaitCpu(benchmark::State& state) {
    PtyPort port;
    if (!port.opened()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    double cpu_total = 0, wall_total = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        double start = now_seconds();
        benchmark::DoNotOptimize(wait_for_text(2, "CONNECT", 1, 0));
        wall_total += now_seconds() - start;
        getrusage(RUSAGE_SELF, &after);
        cpu_total += cpu_seconds(after) - cpu_seconds(before);
    }
    state.counters["cpu_share"] = cpu_total / wall_total;
}
BENCHMARK(BM_TimedWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
