// The hardware access layer on the simulated PC.
#include "serial/hardware/hal.h"
#include "sim/machine.h"

// Each call here looks the machine up afresh instead of keeping a reference, because sim::reset()
// destroys the current machine and puts a new one in its place; a kept reference would dangle
// after that.
uint8_t port_in(uint16_t port) {
    return sim::machine().port_read(port);
}

void port_out(uint16_t port, uint8_t value) {
    sim::machine().port_write(port, value);
}

void interrupts_off() {
    sim::machine().interrupts_off();
}

void interrupts_on() {
    sim::machine().interrupts_on();
}

hw_vector get_vector(uint8_t vector) {
    return sim::machine().get_vector(vector);
}

void set_vector(uint8_t vector, hw_vector handler) {
    sim::machine().set_vector(vector, handler);
}

hw_vector vector_of(isr_routine routine) {
    return sim::machine().vector_of(routine);
}

uint16_t lookup_com_base(int16_t n) {
    return sim::machine().bios_word(n);
}
