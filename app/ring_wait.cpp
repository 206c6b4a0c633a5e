// The 7-second wait for RING, with the space bar to cut it short and any
// other key to abort the callout.
#include "app/tollspot.h"
#include "common/calendar.h"
#include "common/console.h"
#include "platform/services.h"
#include "trace/trace.h"

static const char RING_TEXT[] = "RING";
static const int32_t WAIT_SECONDS = 7;
static const uint8_t SPACE_BAR = 0x20;

// Both key ways out: the port is closed and the traces freed before the
// key is read, and the line comes last.
static int16_t leave_by_key() {
    serial_close(0);
    trace_clear();
    if (platform_key_read() == SPACE_BAR) {
        con_printf("Quitting and exiting with errorlevel 0!\n");
        return STATUS_NOTHING;
    }
    con_printf("Key pressed; aborting and exiting with errorlevel 2!\n");
    return STATUS_KEY_ABORT;
}

int16_t ring_wait(int16_t com_port) {
    con_printf("Waiting %d seconds for RING from modem.  Hit space bar to\n",
               static_cast<int>(WAIT_SECONDS));
    con_printf("hurry up or press any other key to abort next operation.\n");
    (void)trace_add(RING_TEXT);
    uint32_t deadline = calendar_deadline(WAIT_SECONDS);
    for (;;) {
        if (calendar_reached(deadline)) {
            con_printf("Nothing detected; exiting with errorlevel 0.\n");
            trace_clear();
            serial_close(0);
            return STATUS_NOTHING;
        }
        if (platform_break_requested()) {
            serial_close(0);
            trace_clear();
            return STATUS_KEY_ABORT;
        }
        if (platform_key_waiting()) {
            return leave_by_key();
        }
        int16_t byte = serial_getc();
        if (byte != NO_BYTE) {
            trace_feed(static_cast<uint8_t>(byte));
        }
        if (trace_hit(RING_TEXT)) {
            con_printf("RING detected from modem; exiting with errorlevel 1!\n");
            trace_clear();
            serial_drain(com_port, 0);
            serial_close(0);
            return STATUS_RING;
        }
    }
}
