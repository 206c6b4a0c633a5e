// The hardware access layer on a real PC under DOS: in/out, cli/sti, the
// DOS vector services and the BIOS data area.
#include "dos/bios_data.h"
#include "dos/dos_calls.h"
#include "serial/hardware/hal.h"

extern "C" {
// The interrupt entry stub (isr_entry.S) and the routine it calls.
void dos_isr_entry();
extern isr_routine dos_isr_routine;
extern uint16_t dos_isr_stack_segment;
}

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

void interrupts_off() {
    asm volatile("cli" : : : "memory");
}

void interrupts_on() {
    asm volatile("sti" : : : "memory");
}

// int 21h AH=35h: the vector's handler in ES:BX.
hw_vector get_vector(uint8_t vector) {
    uint16_t segment;
    uint16_t offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x3500u | vector))
                 : "memory");
    return (static_cast<uint32_t>(segment) << 16) | offset;
}

// int 21h AH=25h: the new handler in DS:DX.
void set_vector(uint8_t vector, hw_vector handler) {
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500u | vector)),
                   "c"(static_cast<uint16_t>(handler >> 16)),
                   "d"(static_cast<uint16_t>(handler & 0xFFFFu))
                 : "memory");
}

// One entry stub serves every routine the driver installs; there is only
// ever one (serial_isr), on both vectors.
hw_vector vector_of(isr_routine routine) {
    dos_isr_routine = routine;
    dos_isr_stack_segment = our_segment();
    uint16_t entry = near_offset(reinterpret_cast<const void*>(dos_isr_entry));
    return (static_cast<uint32_t>(our_segment()) << 16) | entry;
}

uint16_t lookup_com_base(int16_t n) {
    return far_peek16(BIOS_SEGMENT, static_cast<uint16_t>(BIOS_COM_BASES + (n - 1) * 2));
}
