// The CPU a 7 s wait costs while the line carries a steady stream with no
// RING in it, at a serial line's pace (rate / 10 bytes a second, written
// every millisecond as a UART driver would hand them on), for tollspot
// and the C baseline.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "side_by_side.h"

namespace {

// Writes `rate` / 10 bytes a second of line noise until `stop`.
void stream(PtyChild& child, long rate, const std::atomic<bool>& stop) {
    const double bytes_per_second = static_cast<double>(rate) / 10.0;
    double start = now_seconds(), sent = 0;
    while (!stop) {
        timespec step{0, 1000000};
        nanosleep(&step, nullptr);
        double due = (now_seconds() - start) * bytes_per_second - sent;
        if (due >= 1) {
            std::string noise(static_cast<size_t>(due), 'x');
            child.send(noise, &stop);
            sent += static_cast<double>(noise.size());
        }
    }
}

double streamed_wait_cpu(const Programs& program, long rate, benchmark::State& state) {
    PtyChild child(program.path);
    std::atomic<bool> stop{false};
    child.start();
    std::thread writer([&] { stream(child, rate, stop); });
    rusage usage{};
    int status = child.wait(usage);
    stop = true;
    writer.join();
    if (status != 0) {
        state.SkipWithError((std::string(program.name) + " did not time out").c_str());
    }
    return cpu_seconds(usage);
}

void BM_StreamWaitCpu(benchmark::State& state) {
    long rate = state.range(0);
    for (auto _ : state) {
        double tollspot = streamed_wait_cpu(TOLLSPOT_PROGRAM, rate, state);
        double baseline = streamed_wait_cpu(BASELINE_PROGRAM, rate, state);
        report_ratio(state, "cpu_ms", tollspot * 1e3, baseline * 1e3);
        state.counters["tollspot_cpu_share"] = tollspot / 7.0;
    }
}
BENCHMARK(BM_StreamWaitCpu)->Arg(19200)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
