// A 1 MB burst written into the pty as fast as it takes it, then RING:
// nothing may be lost on the way and the RING must be found.
//  - BM_BurstThenRing: the command beside the C baseline, from the first
//    byte written to the exit; tollspot must exit with 1 and print no
//    overflow report.
//  - BM_BurstThroughGetc: the library in this process, a client taking
//    every byte with serial_getc (waiting with serial_getc_timeout when
//    the buffer is empty): every byte must come out, in order.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <unistd.h>

#include <string>
#include <thread>

#include "pty_port.h"
#include "side_by_side.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

const size_t BURST = 1024 * 1024;
const char RING[] = "\r\nRING\r\n";
const char OVERFLOW_REPORT[] = "Buffer overflow in serial!";

// Line noise that never spells RING: the letters a..z over and over,
// so that a lost or repeated byte shows.
std::string burst_then_ring() {
    std::string bytes;
    bytes.reserve(BURST + sizeof RING);
    for (size_t i = 0; i < BURST; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes + RING;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Seconds from the first byte written to the exit.
double burst_to_exit(const Programs& program, const std::string& bytes, benchmark::State& state) {
    PtyChild child(program.path);
    child.start();
    if (!child.wait_for_output(program.waiting)) {
        state.SkipWithError("no prompt");
        return 0;
    }
    double start = now_seconds();
    std::thread writer([&] { child.send(bytes); });
    rusage usage{};
    int status = child.wait(usage);
    double seconds = now_seconds() - start;
    writer.join();
    if (status != 1) {
        state.SkipWithError((std::string(program.name) + " missed the RING").c_str());
    }
    if (program.path == TOLLSPOT_PROGRAM.path) {
        state.counters["overflow_reports"] = static_cast<double>(count_of(child.output(), OVERFLOW_REPORT));
    }
    return seconds;
}

void BM_BurstThenRing(benchmark::State& state) {
    std::string bytes = burst_then_ring();
    for (auto _ : state) {
        double tollspot = burst_to_exit(TOLLSPOT_PROGRAM, bytes, state);
        double baseline = burst_to_exit(BASELINE_PROGRAM, bytes, state);
        report_ratio(state, "ms", tollspot * 1e3, baseline * 1e3);
        state.counters["tollspot_MB_per_s"] = static_cast<double>(bytes.size()) / tollspot / 1e6;
    }
}
BENCHMARK(BM_BurstThenRing)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BurstThroughGetc(benchmark::State& state) {
    PtyPort port;
    if (!port.opened()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    std::string bytes = burst_then_ring();
    double seconds = 0;
    for (auto _ : state) {
        std::string received;
        received.reserve(bytes.size());
        double start = now_seconds();
        std::thread writer([&] {
            size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = write(port.master(), bytes.data() + done, bytes.size() - done);
                if (n > 0) done += static_cast<size_t>(n);
            }
        });
        while (received.size() < bytes.size()) {
            int16_t byte = serial_getc();
            if (byte == NO_BYTE && (byte = serial_getc_timeout(2, 5)) == NO_BYTE) {
                break; // nothing for 5 s: the rest is lost
            }
            received += static_cast<char>(byte);
        }
        seconds += now_seconds() - start;
        writer.join();
        state.counters["bytes_lost"] = static_cast<double>(bytes.size() - received.size());
        if (received != bytes) {
            state.SkipWithError("bytes lost or out of order");
            break;
        }
    }
    state.counters["MB_per_s"] = static_cast<double>(bytes.size() * state.iterations()) / seconds / 1e6;
}
BENCHMARK(BM_BurstThroughGetc)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
