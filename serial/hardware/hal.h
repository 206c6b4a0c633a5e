// The hardware access layer: the only way the serial driver reaches the PC.
//
// Each platform implements it in its own folder, chosen at link time:
//   sim/    the simulated PC (serial/hardware/model), its line side a script
//   dos/    real in/out, cli/sti and DOS vector services
//   linux/  the same PC model, its line side a real tty
#pragma once

#include <stdint.h>

// A value an interrupt vector holds. Opaque to the driver: on DOS it is a
// far pointer (segment in the high word, offset in the low word); in the
// models it is whatever the model's vector table stores.
typedef uint32_t hw_vector;

// A routine the hardware may run as an interrupt handler: no arguments, no
// result, entered with processor interrupts disabled.
typedef void (*isr_routine)();

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// Disable and enable maskable interrupts. They do not nest: interrupts_on
// always enables.
void interrupts_off();
void interrupts_on();

hw_vector get_vector(uint8_t vector);
void set_vector(uint8_t vector, hw_vector handler);

// The vector value that makes the hardware run `routine` (on DOS: the
// address of the entry stub that saves registers, switches to a private
// stack and calls it).
hw_vector vector_of(isr_routine routine);

// The BIOS data area word for COMn (segment 0x40, offset 0 for COM1, 2 for
// COM2). 0 means the BIOS found no such port. Only called with n 1 or 2.
uint16_t lookup_com_base(int16_t n);
