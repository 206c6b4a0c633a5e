// RXBENCH.COM: takes a burst on COM1 at 115200 bits per second the way
// the ring wait does (a calendar reading, the key test, one serial_getc
// fed to the traces, a hit query, pass after pass) while 16 traces wait
// for texts that never come, and reports how it went. Built twice, with
// the library's matcher and with the plain search (literal_match.cpp);
// bench/dos_cycles.py runs both in DOSBox at various cycle settings.
//
//   RXBENCH T        prints the BIOS tick count ("ticks N") and ends
//   RXBENCH count    takes `count` bytes (or stops after 20 s), then prints
//   "bytes N lost L most waiting W sum S ticks T": L bytes that arrived
//   into a full buffer, W the most bytes the buffer ever held, S the sum of
//   the bytes mod 65536, T timer ticks from the first byte to the last.
#include "dos/bios_data.h"
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "common/console.h"
#include "platform/services.h"
#include "serial/driver_state.h"
#include "trace/trace.h"

namespace {

// Texts of the modem's own alphabet that the burst never holds.
const char* const WAITING[16] = {
    "NO DIALTONE", "BUSY",      "NO ANSWER",   "DELAYED",  "VOICE",        "CONNECT 14400",
    "CARRIER 2400", "RINGING",  "NMBR = 4",    "TIME = 25", "DATE = 13",   "NAME = O",
    "CONNECT 28800", "ERROR 7", "NO CARRIER 9", "RING 2",
};

uint16_t parse_count(const char* text) {
    uint16_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = static_cast<uint16_t>(n * 10 + (*text - '0'));
    }
    return n;
}

} // namespace

int16_t dos_program(int16_t argc, char** argv) {
    if (argc > 1 && argv[1][0] == 'T') {
        con_printf("ticks %lu\n", static_cast<unsigned long>(far_peek32_atomic(BIOS_SEGMENT, BIOS_TICK_COUNT)));
        return 0;
    }
    uint16_t wanted = argc > 1 ? parse_count(argv[1]) : 16384;
    if (serial_open(1, 115200, PARITY_NONE, 8, 1) != 0) {
        con_printf("open failed\n");
        return 9;
    }
    for (const char* text : WAITING) {
        (void)trace_add(text);
    }
    uint16_t count = 0;
    uint16_t most_waiting = 0;
    uint16_t sum = 0;
    int32_t first_tick = 0;
    int32_t last_tick = 0;
    int32_t deadline = platform_calendar_seconds() + 20;
    while (count < wanted) {
        if (platform_calendar_seconds() >= deadline || platform_key_waiting()) {
            break;
        }
        uint16_t waiting = serial_rx_waiting();
        if (waiting > most_waiting) {
            most_waiting = waiting;
        }
        int16_t byte = serial_getc();
        if (byte != NO_BYTE) {
            trace_feed(static_cast<uint8_t>(byte));
            if (count == 0) {
                first_tick = platform_ticks();
            }
            ++count;
            sum = static_cast<uint16_t>(sum + byte);
            if (count == wanted) {
                last_tick = platform_ticks();
            }
        }
        if (trace_hit(WAITING[0])) {
            break;
        }
    }
    uint16_t lost = static_cast<uint16_t>(rx_overflows - rx_overflows_reported);
    serial_close(0);
    trace_clear();
    con_printf("bytes %u lost %u most waiting %u sum %u ticks %d\n", count, lost, most_waiting,
               sum, static_cast<int>(last_tick - first_tick));
    return 0;
}
