#include "signals.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/console.h"
#include "posix/exit_path.h"
#include "posix/keyboard.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace {

volatile sig_atomic_t pending_signal = 0;

void on_signal(int number) {
    if (pending_signal != 0) {
        // The program did not get to it: end now.
        keyboard_restore();
        _exit(STATUS_SIGNAL);
    }
    pending_signal = number;
}

const char* signal_name(int number) {
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

} // namespace

void signals_install() {
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait in poll ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void signals_act_on_pending() {
    int number = pending_signal;
    if (number == 0) {
        return;
    }
    if (serial_vectors_hooked()) {
        serial_close(0); // drops DTR: the modem hangs up
    }
    trace_clear();
    exit_path_run();
    con_eprintf("tollspot: interrupted by %s; exiting with status %d\n", signal_name(number),
                static_cast<int>(STATUS_SIGNAL));
    exit(STATUS_SIGNAL);
}
