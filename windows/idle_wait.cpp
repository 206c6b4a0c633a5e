#include "windows/idle_wait.h"

#include "windows/win32.h"

#include "serial/serial.h"
#include "windows/com_lines.h"
#include "windows/console_control.h"
#include "windows/keyboard.h"

namespace {

// The last reading of each clock and how often in a row it was given.
int32_t last_reading[2];
unsigned times_given[2];

void take_input() {
    com_lines::pump();
    keyboard::pump();
}

} // namespace

namespace idle_wait {

bool should_wait(int clock, int32_t now) {
    if (serial_rx_waiting() > 0 || console_control::break_pending()) {
        return false; // bytes to work on, or on the way out: never wait
    }
    if (times_given[clock] >= 2 && last_reading[clock] == now) {
        return true;
    }
    take_input();
    return false;
}

void wait(uint32_t ms_to_change) {
    HANDLE handles[2] = {console_control::wake_event(), keyboard::wait_handle()};
    DWORD count = handles[1] != nullptr ? 2 : 1;
    DWORD timeout = ms_to_change;
    if (com_lines::may_read() && timeout > LINE_POLL_MS) {
        timeout = LINE_POLL_MS;
    }
    WaitForMultipleObjects(count, handles, FALSE, timeout);
    take_input();
}

void note_reading(int clock, int32_t reading) {
    unsigned& n = times_given[clock];
    n = last_reading[clock] == reading && n > 0 ? n + 1 : 1;
    last_reading[clock] = reading;
}

} // namespace idle_wait
