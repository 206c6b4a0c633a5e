// The key test and key read of the platform services.
#include "platform/services.h"
#include "linux/keyboard.h"
#include "linux/signals.h"

// Never waits (the clock readings do): what the terminal has is read
// now, so that a key beats the bytes in the receive buffer.
int16_t platform_key_waiting() {
    keyboard_start();
    if (keyboard_code_waiting()) {
        return 1;
    }
    keyboard_pump();
    return keyboard_code_waiting() ? 1 : 0;
}

int16_t platform_break_requested() {
    return signals_pending() != 0 ? 1 : 0;
}

uint8_t platform_key_read() {
    return keyboard_take_code();
}
