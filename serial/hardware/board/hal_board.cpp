// The hardware access layer on the modelled PC board (board::current()).
#include "serial/hardware/hal.h"
#include "serial/hardware/board/pc_board.h"

// The board settles before the register is read, so an interrupt handler may run first; an
// unanswered port reads 0xFF.
uint8_t port_in(uint16_t port) {
    return board::current().port_read(port);
}

void port_out(uint16_t port, uint8_t value) {
    board::current().port_write(port, value);
}

void interrupts_off() {
    board::current().interrupts_off();
}

// Interrupts held back while the flag was off can run their handlers before this returns, unless
// the board is already settling.
void interrupts_on() {
    board::current().interrupts_on();
}

hw_vector get_vector(uint8_t vector) {
    return board::current().get_vector(vector);
}

void set_vector(uint8_t vector, hw_vector handler) {
    board::current().set_vector(vector, handler);
}

hw_vector vector_of(isr_routine routine) {
    return board::current().vector_of(routine);
}

uint16_t lookup_com_base(int16_t n) {
    return board::current().bios_word(n);
}
