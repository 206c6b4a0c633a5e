// The key test and key read of the platform services.
#include "platform/services.h"
#include "posix/keyboard.h"
#include "posix/poll_point.h"
#include "posix/signals.h"

namespace {
// How long an idle key test may wait for a key or a byte.
const int KEY_TEST_WAIT_MS = 10;
} // namespace

int16_t platform_key_waiting() {
    keyboard_start();
    if (keyboard_code_waiting()) {
        return 1;
    }
    poll_point(KEY_TEST_WAIT_MS);
    return keyboard_code_waiting() ? 1 : 0;
}

int16_t platform_break_requested() {
    return signals_pending() != 0 ? 1 : 0;
}

uint8_t platform_key_read() {
    return keyboard_take_code();
}
