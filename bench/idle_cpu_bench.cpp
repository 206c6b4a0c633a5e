// What a wait with nothing happening costs in CPU time: the whole command
// waiting its 7 seconds (one run), and the library's timed wait in this
// process (shorter, several runs). cpu_share is CPU seconds per second of
// wall time: 1.0 would be a core spinning.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include "pty_child.h"
#include "pty_port.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

void BM_CommandTimeOutCpu(benchmark::State& state) {
    for (auto _ : state) {
        PtyChild child;
        double start = now_seconds();
        child.start();
        rusage usage{};
        int status = child.wait(usage);
        double wall = now_seconds() - start;
        double cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
        state.SetIterationTime(wall);
        state.counters["status"] = status;
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_share"] = cpu / wall;
    }
}
BENCHMARK(BM_CommandTimeOutCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
        cpu_total += seconds_of(after.ru_utime) - seconds_of(before.ru_utime) +
                     seconds_of(after.ru_stime) - seconds_of(before.ru_stime);
    }
    state.counters["cpu_share"] = cpu_total / wall_total;
}
BENCHMARK(BM_TimedWaitCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
