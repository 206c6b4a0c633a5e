// Taking the port down in order, and the modem lines DTR and RTS.
#include "serial/serial.h"
#include "serial/uart_access.h"

void serial_disable_interrupts() {
    if (!port_selected()) {
        return;
    }
    interrupts_off();
    // Mask both lines, whichever one the port uses.
    port_out(PIC_MASK, static_cast<uint8_t>(port_in(PIC_MASK) | PIC_IRQ3_BIT | PIC_IRQ4_BIT));
    uart_write(UART_IER, 0x00);
    uart_write(UART_MCR, static_cast<uint8_t>(uart_read(UART_MCR) & ~MCR_OUT2));
    interrupts_on();
    serial_report_overflows();
}

void serial_stop(int16_t keep_lines) {
    serial_disable_interrupts();
    if (keep_lines == 0) {
        uart_write(UART_MCR, 0x00); // drop DTR and RTS: hang up
    }
}

void serial_shutdown(int16_t keep_lines) {
    serial_stop(keep_lines);
    // RTS back up even after a hang-up: a modem with hardware flow control
    // holds back what it has to say (NO CARRIER, the next program's
    // replies) while RTS is down.
    serial_set_rts(1);
    serial_unhook_vectors();
}

void serial_close(int16_t keep_lines) {
    serial_shutdown(keep_lines);
}

static void set_modem_control_bit(uint8_t bit, int16_t raise) {
    uint8_t value = uart_read(UART_MCR);
    value = raise != 0 ? static_cast<uint8_t>(value | bit) : static_cast<uint8_t>(value & ~bit);
    uart_write(UART_MCR, value);
}

void serial_set_dtr(int16_t raise) {
    set_modem_control_bit(MCR_DTR, raise);
}

void serial_set_rts(int16_t raise) {
    set_modem_control_bit(MCR_RTS, raise);
}
