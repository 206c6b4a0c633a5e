// The core's per-byte costs on the simulated PC: matching a character
// against the traces (two window searches per trace), and a byte's way
// through the receive handler into the ring buffer and out again.
#include <benchmark/benchmark.h>

#include <string>

#include "serial/serial.h"
#include "sim/sim_pc.h"
#include "trace/trace.h"

namespace {

void BM_TraceFeed(benchmark::State& state) {
    trace_clear();
    const char* texts[] = {"RING", "OK", "CONNECT", "NO CARRIER", "BUSY", "ERROR",
                           "NO DIALTONE", "VOICE"};
    for (int i = 0; i < state.range(0); ++i) {
        trace_add(texts[i % 8]);
    }
    uint8_t c = 'a';
    for (auto _ : state) {
        trace_feed(c);
        c = static_cast<uint8_t>(c == 'z' ? 'a' : c + 1);
    }
    state.SetItemsProcessed(state.iterations());
    trace_clear();
}
BENCHMARK(BM_TraceFeed)->Arg(1)->Arg(8);

void BM_ReceiveAndTake(benchmark::State& state) {
    sim::reset();
    if (serial_open(2, 115200, PARITY_NONE, 8, 1) != 0) {
        state.SkipWithError("cannot open the simulated port");
        return;
    }
    const std::string burst(1024, 'x');
    for (auto _ : state) {
        sim::receive_now(burst);
        while (serial_getc() != NO_BYTE) {
        }
        state.PauseTiming();
        sim::clear_timeline(); // the timeline grows with every byte
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(burst.size()));
    serial_close(0);
}
BENCHMARK(BM_ReceiveAndTake);

} // namespace
