// A 16 KB burst through a pty into the ring buffer and out through
// serial_getc, in this process: the rate at which the backend moves bytes
// from the tty through the UART model and the receive handler.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "serial/serial.h"
#include "trace/trace.h"

namespace {

const size_t BURST = 16 * 1024;

void BM_Burst16K(benchmark::State& state) {
    int master = -1, slave = -1;
    char name[64];
    openpty(&master, &slave, name, nullptr, nullptr);
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    char dir[] = "/tmp/tollspot-bench-XXXXXX";
    setenv("TOLLSPOT_COM2", name, 1);
    setenv("TOLLSPOT_LOCK_DIR", mkdtemp(dir), 1);
    if (serial_open(2, 19200, PARITY_NONE, 8, 1) != 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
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
    serial_close(0);
    close(master);
    close(slave);
    rmdir(dir);
}
BENCHMARK(BM_Burst16K)->Unit(benchmark::kMillisecond);

} // namespace
