// Port selection from the BIOS table, rate and line format, and opening.
#include "serial/driver_state.h"
#include "serial/uart_access.h"

uint16_t port_base = 0;
static const int32_t UART_CLOCK_RATE = 115200;

void serial_reset() {
    port_base = 0;
    serial_rx_ring_reset();
    serial_reset_overflows();
    serial_reset_vectors();
}

int16_t serial_select_port(int16_t port) {
    if (port != 1 && port != 2) {
        return -1;
    }
    uint16_t base = lookup_com_base(port);
    if (base == 0) {
        return -1;
    }
    port_base = base;
    return 0;
}

int16_t serial_set_baud(int32_t rate) {
    if (rate == 0 || !port_selected()) {
        return -1;
    }
    // The divisor must fit the 16-bit latch and be at least 1: refuse a
    // negative rate, a rate of 1 (divisor 115200) and rates above 115200.
    int32_t divisor = UART_CLOCK_RATE / rate;
    if (divisor < 1 || divisor > 0xFFFF) {
        return -1;
    }
    interrupts_off();
    uint8_t line_control = uart_read(UART_LCR);
    uart_write(UART_LCR, static_cast<uint8_t>(line_control | LCR_DLAB));
    uart_write(UART_DATA, static_cast<uint8_t>(divisor & 0xFF));
    uart_write(UART_IER, static_cast<uint8_t>((divisor >> 8) & 0xFF));
    uart_write(UART_LCR, line_control);
    interrupts_on();
    return 0;
}

int16_t serial_set_format(int16_t parity, int16_t data_bits, int16_t stop_bits) {
    if (!port_selected()) {
        return -1;
    }
    if (data_bits < 5 || data_bits > 8) {
        return -1;
    }
    if (stop_bits != 1 && stop_bits != 2) {
        return -1;
    }
    if (parity != PARITY_NONE && parity != PARITY_ODD && parity != PARITY_EVEN) {
        return -1;
    }
    uint8_t line_control = static_cast<uint8_t>(data_bits - 5);
    if (stop_bits == 2) {
        line_control |= LCR_TWO_STOP_BITS;
    }
    line_control |= static_cast<uint8_t>(parity);
    interrupts_off();
    uart_write(UART_LCR, line_control);
    interrupts_on();
    return 0;
}

int16_t serial_open(int16_t com_port, int32_t baud_rate, int16_t parity, int16_t data_bits,
                    int16_t stop_bits) {
    if (serial_select_port(com_port) != 0) {
        return 1;
    }
    if (serial_set_baud(baud_rate) != 0) {
        return 1;
    }
    if (serial_set_format(parity, data_bits, stop_bits) != 0) {
        return 1;
    }
    serial_start();
    return 0;
}

void serial_start() {
    if (!port_selected()) {
        return; // nothing to start: hook nothing, touch no register
    }
    rx_tail = 0;
    rx_head = 0;
    serial_hook_vectors();
    serial_enable_interrupts();
}

void serial_enable_interrupts() {
    if (!port_selected()) {
        return;
    }
    // The line follows the UART's base, not its COM number: the BIOS
    // numbers the ports in the order it found them, while a card's IRQ is
    // wired with its base. 0x3F8 is on IRQ4 on every PC; any other base is
    // taken to be on IRQ3, the other serial line (both vectors carry our
    // handler, so only the line unmasked here matters).
    uint8_t keep_mask = port_base == COM1_STANDARD_BASE ? static_cast<uint8_t>(~PIC_IRQ4_BIT)
                                                        : static_cast<uint8_t>(~PIC_IRQ3_BIT);
    interrupts_off();
    uart_write(UART_MCR, static_cast<uint8_t>(uart_read(UART_MCR) | MCR_OUT2));
    uart_write(UART_IER, IER_RX_DATA);
    port_out(PIC_MASK, static_cast<uint8_t>(port_in(PIC_MASK) & keep_mask));
    interrupts_on();
    uart_write(UART_MCR, static_cast<uint8_t>(uart_read(UART_MCR) | MCR_DTR | MCR_RTS));
}
