// LIBTEST.COM: drives the serial library on the real hardware layer, on
// COM1 at 19200 bits per second, against a far end that follows the same
// sequence (tests/dos/library_in_dosbox.py). Prints one line per step;
// the far end and the test read the rest from the line and the log file.
//
//   open, then wait for "GO" (the far end raises CTS first)
//   send "HELLO FAR END\r\n" with serial_puts
//   wait for "STOP" (the far end drops CTS first); one serial_putc must
//   give up; drop DTR to tell the far end so
//   wait for "RESUME" (CTS is back); serial_putc('Y') goes out
//   16383 bytes from the far end while nothing is taken (the buffer's
//   capacity), arriving while the loop keeps calling DOS; then all taken
//   serial_getc_timeout of 1 second with nothing arriving
//   the tick deadlines of 5 and 10 seconds
//   the log: LIBTEST.LOG, levels and values, a missing directory
//   the heap: trace nodes until it runs out, then as many again
//   a critical error (int 24h) is answered "fail"; a console break
//   (int 23h) does not end the program and makes the ring wait end as by
//   another key, status 2
//   the tick clock across midnight
//   open again and leave the line up with serial_still_online; the
//   program's end still gives the vectors back
#include "app/tollspot.h"
#include "dos/bios_data.h"
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "log/log.h"
#include "common/console.h"
#include "platform/services.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

constexpr int16_t PORT = 1;
constexpr int16_t WAIT_LIMIT = 30; // seconds; a hang guard only

int16_t open_port() {
    return serial_open(PORT, 19200, PARITY_NONE, 8, 1);
}

void handshake_steps() {
    con_printf("open %d\n", open_port());
    con_printf("wait GO %d\n", wait_for_text(PORT, "GO", WAIT_LIMIT, 0));
    serial_puts(PORT, "HELLO FAR END\r\n");
    con_printf("wait STOP %d\n", wait_for_text(PORT, "STOP", WAIT_LIMIT, 0));
    con_printf("putc without CTS %d\n", serial_putc('X'));
    serial_set_dtr(0);
    con_printf("wait RESUME %d\n", wait_for_text(PORT, "RESUME", WAIT_LIMIT, 0));
    con_printf("putc %d\n", serial_putc('Y'));
}

// The far end's bulk bytes: byte i is (i * 31 + 7) mod 256.
void bulk_step() {
    int32_t guard = tick_deadline(platform_ticks(), WAIT_LIMIT);
    while (serial_rx_room() != 0 && platform_ticks() <= guard) {
        (void)dos_call_cx_dx(0x2C00); // interrupts arrive inside DOS
    }
    uint16_t count = 0;
    uint16_t wrong = 0;
    for (int16_t byte; (byte = serial_getc()) != NO_BYTE; ++count) {
        if (static_cast<uint16_t>(byte) != ((count * 31u + 7u) & 0xFFu)) {
            ++wrong;
        }
    }
    con_printf("bulk %u bytes, %u out of place\n", count, wrong);
}

void timeout_step() {
    int32_t start = platform_ticks();
    int16_t byte = serial_getc_timeout(PORT, 1);
    con_printf("getc_timeout %d after %d ticks\n", byte, platform_ticks() - start);
}

// The same deadlines as on the host: the x87 rounds to double precision.
void deadline_step() {
    con_printf("deadline 5 s start + %d, 10 s start + %d\n", tick_deadline(0, 5),
               tick_deadline(0, 10));
}

void log_steps() {
    con_printf("log_open %d\n", log_open("LIBTEST.LOG"));
    log_file_level = 3;
    log_text(1, "first line");
    log_value(2, "value=", 42);
    log_text(3, "indented 100%");
    log_text(4, "not written");
    log_value(0, "min", -2147483647L - 1);
    con_printf("log_open missing directory %d\n", log_open("NODIR\\X.LOG"));
    log_text(1, "still the same file");
}

void heap_step() {
    int16_t first = 0;
    while (trace_add("HEAP") == 0) {
        ++first;
    }
    trace_clear();
    int16_t again = 0;
    while (trace_add("HEAP") == 0) {
        ++again;
    }
    trace_clear();
    con_printf("trace nodes %d then %d\n", first, again);
}

// DOS calls int 23h when it sees Ctrl-C or Ctrl-Break, and int 24h on a
// critical error; do what it does.
void break_step() {
    uint16_t answer;
    asm volatile("int $0x24" : "=a"(answer) : "a"(uint16_t{0x0000}), "D"(uint16_t{0x0002}) : "memory");
    con_printf("critical error answer %d\n", answer & 0xFF);
    asm volatile("int $0x23" : : : "memory");
    con_printf("break survived, key waiting %d\n", platform_key_waiting());
    con_printf("ring_wait %d\n", ring_wait(PORT));
}

// Midnight as the BIOS makes it: the tick counter goes from 0x1800AF back
// to 0. Set it 3 ticks before, read the clock, set it 2 ticks after (the
// emulated BIOS does not wrap on its own), read again: 5 ticks later.
void midnight_step() {
    far_poke32_atomic(BIOS_SEGMENT, BIOS_TICK_COUNT, TICKS_PER_DAY - 3);
    int32_t before = platform_ticks();
    far_poke32_atomic(BIOS_SEGMENT, BIOS_TICK_COUNT, 2);
    int32_t after = platform_ticks();
    con_printf("midnight: %d ticks later\n", after - before);
}

void still_online_step() {
    con_printf("open again %d\n", open_port());
    serial_still_online();
}

} // namespace

int16_t dos_program(int16_t argc, char** argv) {
    (void)argc;
    (void)argv;
    handshake_steps();
    bulk_step();
    timeout_step();
    deadline_step();
    log_steps();
    heap_step();
    break_step();
    midnight_step();
    still_online_step();
    con_printf("end\n");
    serial_release_at_exit();
    return 0;
}
