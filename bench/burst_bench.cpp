// A 16 KB burst through a pty into the ring buffer and out through
// serial_getc, in this process: the rate at which the backend moves bytes
// from the tty through the UART model and the receive handler.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "pty_port.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

const size_t BURST = 16 * 1024;

void BM_Burst16K(benchmark::State& state) {
    PtyPort port;
    if (!port.opened()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const int master = port.master();
    std::string burst(BURST, 'x');
    for (auto _ : state) {
        std::thread writer([&] {
            size_t done = 0;
            while (done < burst.size()) {
                ssize_t n = write(master, burst.data() + done, burst.size() - done);
                if (n > 0) done += static_cast<size_t>(n);
            }
        });
        size_t received = 0;
        while (received < BURST && serial_getc_timeout(2, 5) != NO_BYTE) {
            ++received;
        }
        writer.join();
        if (received != BURST) {
            state.SkipWithError("bytes lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BURST));
}
BENCHMARK(BM_Burst16K)->Unit(benchmark::kMillisecond);

} // namespace
