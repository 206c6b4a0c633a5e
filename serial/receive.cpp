// The receive interrupt handler and the ring buffer it fills.
#include "platform/console.h"
#include "serial/serial.h"
#include "serial/uart_registers.h"

uint8_t rx_buffer[RX_BUFFER_SIZE];
volatile uint16_t rx_head = 0;
volatile uint16_t rx_tail = 0;
volatile uint16_t rx_overflows = 0;

static const char BELL[] = "\a";

// Runs with processor interrupts off. Touches only the buffer, its write
// index, the overflow count, the UART's identification and receive
// registers and the controller's end of interrupt.
void serial_isr() {
    interrupts_off();
    if ((port_in(port_base + UART_IIR) & IIR_ID_MASK) == IIR_RX_DATA) {
        // Always read the byte: that is what clears the UART's interrupt.
        uint8_t byte = port_in(port_base + UART_DATA);
        uint16_t next = static_cast<uint16_t>((rx_head + 1u) & RX_INDEX_MASK);
        if (next == rx_tail) {
            // Full: keep the 16383 unread bytes and drop the new one.
            rx_overflows = static_cast<uint16_t>(rx_overflows + 1u);
        } else {
            rx_buffer[rx_head] = byte;
            rx_head = next;
        }
    }
    port_out(PIC_COMMAND, PIC_EOI);
    interrupts_on();
}

// Turns the handler's count of dropped bytes into reports, one a byte,
// from the main flow. The handler only ever increments rx_overflows and
// the main flow only writes its own count of reports made, so neither
// side locks (the counts wrap together).
uint16_t rx_overflows_reported = 0;

void serial_report_overflows() {
    while (rx_overflows_reported != rx_overflows) {
        rx_overflows_reported = static_cast<uint16_t>(rx_overflows_reported + 1u);
        con_printf("Buffer overflow in serial!%s\n", BELL);
    }
}

int16_t serial_getc() {
    if (rx_overflows_reported != rx_overflows) { // seldom: no call otherwise
        serial_report_overflows();
    }
    uint16_t tail = rx_tail;
    if (rx_head == tail) {
        return NO_BYTE;
    }
    int16_t byte = rx_buffer[tail];
    rx_tail = static_cast<uint16_t>((tail + 1u) & RX_INDEX_MASK);
    return byte;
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
