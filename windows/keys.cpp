// The key test and key read of the platform services. A break from the
// console (Ctrl-C and its kin) comes first, as the key Ctrl-C (03h).
#include "platform/services.h"
#include "windows/console_control.h"
#include "windows/keyboard.h"
#include "windows/windows_board.h"

namespace {

const uint8_t CTRL_C = 0x03;

} // namespace

// Never waits (the clock readings do): what the console has is read now,
// so that a key beats the bytes in the receive buffer.
int16_t platform_key_waiting() {
    if (console_control::break_pending() || keyboard::code_waiting()) {
        return 1;
    }
    keyboard::pump();
    return keyboard::code_waiting() ? 1 : 0;
}

// The console's breaks are keys; what ends a run from outside is a port
// that refused its settings.
int16_t platform_break_requested() {
    return windows_board::refusal()[0] != '\0' ? 1 : 0;
}

uint8_t platform_key_read() {
    if (console_control::break_pending()) {
        console_control::break_taken();
        return CTRL_C;
    }
    return keyboard::take_code();
}
