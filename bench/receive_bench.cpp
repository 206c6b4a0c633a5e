// The driver's receive path, handler and serial_getc, on a hardware layer
// that does nothing (null_hardware.cpp), beside a bare 16384-byte
// single-producer, single-consumer ring doing the same work. Run:
//   build/host/bench/receive_bench
// Each iteration stores 1024 bytes, one per interrupt, then takes them all.
// Compare items_per_second: the driver's at least half the bare ring's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "serial/driver_state.h"
#include "serial/hardware/registers.h"

namespace {

constexpr int BURST = 1024;

// The ring as bare as it gets: the producer owns head, the consumer tail.
struct BareRing {
    uint8_t buffer[16384];
    volatile uint16_t head = 0;
    volatile uint16_t tail = 0;
    __attribute__((noinline)) void store(uint8_t byte) {
        uint16_t next = static_cast<uint16_t>((head + 1u) & 0x3FFFu);
        if (next != tail) {
            buffer[head] = byte;
            head = next;
        }
    }
    __attribute__((noinline)) int16_t take() {
        uint16_t t = tail;
        if (head == t) {
            return -1;
        }
        int16_t byte = buffer[t];
        tail = static_cast<uint16_t>((t + 1u) & 0x3FFFu);
        return byte;
    }
};

void BM_BareRing(benchmark::State& state) {
    static BareRing ring;
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) {
            ring.store(0x04);
        }
        while (ring.take() != -1) {
        }
    }
    state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_BareRing);

void BM_DriverReceive(benchmark::State& state) {
    port_base = COM2_STANDARD_BASE;
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) {
            serial_isr();
        }
        while (serial_getc() != NO_BYTE) {
        }
    }
    state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_DriverReceive);

} // namespace
