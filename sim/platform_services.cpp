// The sim's console, keyboard and clocks (platform/services.h): all on the
// simulated PC, captured and scripted there.
#include "platform/services.h"
#include "sim/machine.h"

void platform_write(int16_t handle, const char* data, uint16_t length) {
    sim::machine().console_write(handle, data, length);
}

int16_t platform_key_waiting() {
    return sim::machine().key_waiting() ? 1 : 0;
}

int16_t platform_break_requested() {
    return sim::machine().break_requested() ? 1 : 0;
}

uint8_t platform_key_read() {
    return sim::machine().key_read();
}

int32_t platform_calendar_seconds() {
    return sim::machine().read_calendar();
}

int32_t platform_ticks() {
    return sim::machine().read_ticks();
}
