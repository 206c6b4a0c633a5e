// One timeline event as a line of text, for test failure messages.
#include <cstdio>

#include "host/printable.h"
#include "sim/sim_pc.h"

namespace sim {

using host::printable;

// Numeric events are formatted into a fixed buffer and console events are built as strings. A
// write of 0x0B to port 0x2FC at 1000 us with interrupts on reads "1000us out 0x2FC <- 0x0B IF=1".
std::string describe(const Event& e) {
    char line[160];
    const char* flag = e.interrupts_enabled ? "IF=1" : "IF=0";
    // The cast makes the argument match %lld, since int64_t is plain long on some platforms.
    long long t = static_cast<long long>(e.time_us);
    // The buffer starts uninitialized, so each kind must either fill it or return; a new EventKind
    // needs its own case here.
    switch (e.kind) {
    case EventKind::PortRead:
        std::snprintf(line, sizeof line, "%lldus in  0x%03X -> 0x%02X %s", t, e.port, e.value, flag);
        break;
    case EventKind::PortWrite:
        std::snprintf(line, sizeof line, "%lldus out 0x%03X <- 0x%02X %s", t, e.port, e.value, flag);
        break;
    case EventKind::InterruptsOff:
        std::snprintf(line, sizeof line, "%lldus interrupts_off (was %s)", t, flag);
        break;
    case EventKind::InterruptsOn:
        std::snprintf(line, sizeof line, "%lldus interrupts_on (was %s)", t, flag);
        break;
    case EventKind::VectorSet:
        std::snprintf(line, sizeof line, "%lldus vector 0x%02X := 0x%08X", t, e.vector,
                      static_cast<unsigned>(e.handler));
        break;
    case EventKind::InterruptTaken:
        std::snprintf(line, sizeof line, "%lldus interrupt 0x%02X taken, handler 0x%08X", t,
                      e.vector, static_cast<unsigned>(e.handler));
        break;
    case EventKind::Stdout:
        // Console text can have any length and would be cut off at the buffer's 160 bytes, so this
        // case skips the buffer.
        return std::to_string(t) + "us stdout \"" + printable(e.text) + "\"";
    case EventKind::Stderr:
        return std::to_string(t) + "us stderr \"" + printable(e.text) + "\"";
    case EventKind::KeyRead:
        std::snprintf(line, sizeof line, "%lldus key read 0x%02X", t, e.value);
        break;
    }
    return line;
}

} // namespace sim
