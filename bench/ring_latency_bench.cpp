// From the modem's RING to the command's exit: the benchmark writes CR LF
// RING CR LF into the pty once the command has been idle a while (so the
// platform is in its waiting mode) and times until the process has ended.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "pty_child.h"

namespace {

const char PROMPT_END[] = "abort next operation.\n";

void BM_RingToExit(benchmark::State& state) {
    for (auto _ : state) {
        PtyChild child;
        child.start();
        if (!child.wait_for_output(PROMPT_END)) {
            state.SkipWithError("no prompt");
            return;
        }
        usleep(300 * 1000); // idle long enough to be waiting in poll
        double start = now_seconds();
        child.send("\r\nRING\r\n");
        rusage usage{};
        int status = child.wait(usage);
        state.SetIterationTime(now_seconds() - start);
        if (status != 1) {
            state.SkipWithError("no RING way out");
            return;
        }
    }
}
BENCHMARK(BM_RingToExit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
