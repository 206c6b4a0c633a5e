// The deadline of the calendar wait in progress, kept for a platform that
// would rather sleep until it than wake at every second.
#include "common/calendar.h"

static uint32_t awaited_deadline = 0;
static int16_t awaiting = 0;

void calendar_await(uint32_t deadline) {
    awaited_deadline = deadline;
    awaiting = 1;
}

void calendar_await_end() {
    awaiting = 0;
}

int16_t calendar_awaited(uint32_t* deadline) {
    if (awaiting) {
        *deadline = awaited_deadline;
    }
    return awaiting;
}
