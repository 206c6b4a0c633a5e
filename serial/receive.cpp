// The receive interrupt handler and the ring buffer it fills.
#include "common/console.h"
#include "serial/serial.h"
#include "serial/uart_access.h"

volatile uint16_t rx_overflows = 0;

static const char BELL[] = "\a";

// Runs with processor interrupts off. Touches only the buffer, its write
// index, the overflow count, the UART's identification and receive
// registers and the controller's end of interrupt. It runs for every byte
// at up to 11520 a second, so it reads the port's base once and goes to
// the registers directly (with no port selected it reads none).
void serial_isr() {
    // The processor turned interrupts off on the way in; off again, so the
    // handler stays sound when called as a plain function (the receive
    // benchmark does).
    interrupts_off();
    uint16_t base = port_base;
    if (base != 0 && (port_in(static_cast<uint16_t>(base + UART_IIR)) & IIR_ID_MASK) == IIR_RX_DATA) {
        // Always read the byte: that is what clears the UART's interrupt.
        uint8_t byte = port_in(static_cast<uint16_t>(base + UART_DATA));
        uint16_t head = rx_head; // ours alone: read it once
        uint16_t next = static_cast<uint16_t>((head + 1u) & RX_INDEX_MASK);
        if (next == rx_tail) {
            // Full. The byte is stored all the same and the buffer then
            // reads as empty: the unread bytes are lost, reception goes on
            // with the newest bytes in order, and one report is due.
            rx_overflows = static_cast<uint16_t>(rx_overflows + 1u);
        }
        rx_buffer[head] = byte;
        rx_head = next;
    }
    port_out(PIC_COMMAND, PIC_EOI);
    interrupts_on();
}

// The handler only ever increments rx_overflows and the main flow only
// writes its own count of reports made, so neither side locks (the counts
// wrap together).
uint16_t rx_overflows_reported = 0;

void serial_reset_overflows() {
    rx_overflows = 0;
    rx_overflows_reported = 0;
}

// One report of those pending (the caller has seen that one is): one at
// most a call, so that a caller's loop comes round after a single line of
// output however fast bytes arrive. Out of line: it is seldom needed.
__attribute__((noinline)) static void report_one_overflow() {
    rx_overflows_reported = static_cast<uint16_t>(rx_overflows_reported + 1u);
    con_printf("Buffer overflow in serial!%s\n", BELL);
}

void serial_report_overflows() {
    while (rx_overflows_reported != rx_overflows) {
        report_one_overflow();
    }
}

int16_t serial_getc() {
    uint16_t overflows = rx_overflows;
    if (overflows != rx_overflows_reported) {
        report_one_overflow();
    }
    for (;;) {
        uint16_t tail = rx_tail;
        if (rx_head == tail) {
            return NO_BYTE;
        }
        int16_t byte = rx_buffer[tail];
        rx_tail = static_cast<uint16_t>((tail + 1u) & RX_INDEX_MASK);
        uint16_t overflows_now = rx_overflows;
        if (overflows_now == overflows) {
            return byte;
        }
        overflows = overflows_now;
        // The handler found the buffer full while this byte was being
        // taken: the byte was lost with the others and the buffer started
        // again at `tail`, so moving past it would make a stale buffer read
        // as full. Go back to `tail`, where the newest bytes begin. (Only
        // another 16383 bytes could make this happen again.)
        rx_tail = tail;
    }
}

void serial_drain(int16_t port, uint8_t echo) {
    (void)port;
    int16_t byte;
    while ((byte = serial_getc()) != NO_BYTE) {
        if (echo != 0) {
            con_printf("%c", byte);
        }
    }
}
