// A hardware layer that does nothing, for measuring the driver alone: every
// read gives 0x04, which the identification register's reader takes for
// "received data" (and the data register's for the byte), every other
// access is a no-op. Also the few platform services the driver's objects
// name.
#include "platform/services.h"
#include "serial/hardware/hal.h"
#include "serial/hardware/registers.h"

uint8_t port_in(uint16_t) {
    return IIR_RX_DATA;
}

void port_out(uint16_t, uint8_t) {}
void interrupts_off() {}
void interrupts_on() {}
hw_vector get_vector(uint8_t) {
    return 0;
}
void set_vector(uint8_t, hw_vector) {}
hw_vector vector_of(isr_routine) {
    return 0;
}
uint16_t lookup_com_base(int16_t) {
    return COM2_STANDARD_BASE;
}

void platform_write(int16_t, const char*, uint16_t) {}
int16_t platform_key_waiting() {
    return 0;
}
uint8_t platform_key_read() {
    return 0;
}
int32_t platform_calendar_seconds() {
    return 0;
}
int32_t platform_ticks() {
    return 0;
}
int16_t platform_file_open_append(const char*) {
    return -1;
}
void platform_file_seek_end(int16_t) {}
void platform_file_write(int16_t, const char*, uint16_t) {}
void platform_file_close(int16_t) {}
void* platform_alloc(uint16_t) {
    return nullptr;
}
void platform_free(void*) {}
