// Waits with a time limit: a plain delay on the calendar clock, and waits
// for received bytes and watched texts on the tick clock.
#include "common/calendar.h"
#include "common/console.h"
#include "platform/services.h"
#include "serial/serial.h"
#include "trace/trace.h"

int32_t tick_deadline(int32_t start, int16_t seconds) {
    // Floating point for this conversion alone; truncated toward zero.
    return static_cast<int32_t>(start + seconds * TICKS_PER_SECOND);
}

static int16_t time_passed(int32_t deadline) {
    return platform_ticks() > deadline;
}

void wait_seconds(int16_t seconds) {
    // The calendar clock counts whole seconds and the current one may be
    // almost over: one second more makes the wait at least `seconds` long.
    uint32_t deadline = calendar_deadline(static_cast<int32_t>(seconds) + 1);
    while (!calendar_reached(deadline)) {
    }
}

static int16_t any_trace_hit() {
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        if (node->hit != 0) {
            return 1;
        }
    }
    return 0;
}

int16_t wait_for_traces(int16_t port, int16_t seconds, int16_t echo) {
    (void)port;
    int32_t deadline = tick_deadline(platform_ticks(), seconds);
    for (;;) {
        if (time_passed(deadline)) {
            return 1;
        }
        int16_t byte = serial_getc();
        if (byte == NO_BYTE) {
            continue;
        }
        if (echo != 0) {
            con_printf("%c", byte);
        }
        trace_feed(static_cast<uint8_t>(byte));
        if (any_trace_hit()) {
            return 0;
        }
    }
}

int16_t wait_for_text(int16_t port, const char* text, int16_t seconds, int16_t echo) {
    // Remove only the trace this call added: an older trace of the same
    // text belongs to the caller and keeps its flag.
    // The wait leaves the list as it is, so ours is still the first trace
    // with this text when it ends.
    int16_t added = trace_add(text) == 0;
    int16_t result = wait_for_traces(port, seconds, echo);
    if (added) {
        trace_remove(text, echo);
    }
    return result;
}

int16_t serial_getc_timeout(int16_t port, int16_t seconds) {
    (void)port;
    int32_t deadline = tick_deadline(platform_ticks(), seconds);
    for (;;) {
        int16_t byte = serial_getc();
        if (byte != NO_BYTE) {
            return byte;
        }
        if (time_passed(deadline)) {
            return NO_BYTE;
        }
    }
}
