#include "signals.h"

#include <errno.h>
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

void on_stop(int);

void handle_stop_signal() {
    struct sigaction stop{};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
}

// Ctrl-Z while the terminal is ours: give it back, stop as the default
// action would, and take it again once continued.
void on_stop(int) {
    int saved_errno = errno;
    keyboard_suspend();
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGTSTP, &default_action, nullptr);
    sigset_t stop_only;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
    raise(SIGTSTP); // stopped here until SIGCONT
    handle_stop_signal();
    keyboard_resume();
    errno = saved_errno;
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
    handle_stop_signal();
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
