/*
 * Resets the trace, serial, tollspot and log modules in turn, through each one's own reset.
 */
#include "support/program_state.h"

#include "app/tollspot.h"
#include "log/log.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace testing_support {

void reset_program_state() {
    trace_reset();
    serial_reset();
    tollspot_reset();
    log_reset();
}

} // namespace testing_support
