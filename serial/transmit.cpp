// Polled transmit with CTS handshake, and the modem status queries.
#include "common/console.h"
#include "serial/serial.h"
#include "serial/uart_access.h"

// Reads `offset` until `bit` is set, at most TX_POLL_LIMIT times.
// Returns 0 when the bit came, 1 when the wait ran out.
static int16_t wait_for_status(uint8_t offset, uint8_t bit) {
    uint32_t count = TX_POLL_LIMIT;
    while ((uart_read(offset) & bit) == 0) {
        if (--count == 0) {
            return 1;
        }
    }
    return 0;
}

int16_t serial_putc(uint8_t byte) {
    if (!port_selected()) {
        return 1;
    }
    // The whole register: DTR, RTS and OUT2 up, so a line lowered by the
    // client comes back with the next byte.
    uart_write(UART_MCR, MCR_OUT2 | MCR_RTS | MCR_DTR);
    if (wait_for_status(UART_MSR, MSR_CTS) != 0) {
        return 1;
    }
    if (wait_for_status(UART_LSR, LSR_THRE) != 0) {
        return 1;
    }
    interrupts_off();
    uart_write(UART_DATA, byte);
    interrupts_on();
    return 0;
}

void serial_puts(int16_t port, const char* text) {
    (void)port;
    while (*text != '\0') {
        (void)serial_putc(static_cast<uint8_t>(*text++));
    }
}

int16_t serial_carrier() {
    return static_cast<int16_t>(uart_read(UART_MSR) & MSR_DCD);
}

int16_t serial_ringing() {
    return static_cast<int16_t>(uart_read(UART_MSR) & MSR_RI);
}

void serial_still_online() {
    if (!port_selected()) {
        return;
    }
    serial_disable_interrupts();
    con_eprintf("\nStill online.\n");
}
