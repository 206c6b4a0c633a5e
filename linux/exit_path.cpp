#include "linux/exit_path.h"

#include <signal.h>
#include <stdlib.h>

#include "linux/keyboard.h"
#include "linux/tty_board.h"

namespace {

volatile sig_atomic_t done = 0;

void at_exit() {
    exit_path::run();
}

} // namespace

namespace exit_path {

void install() {
    static bool installed = false;
    if (!installed) {
        installed = atexit(at_exit) == 0;
    }
}

void run() {
    if (done != 0) {
        return; // done stays set once set
    }
    // No signal handler may start the clean-up while this one runs.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    if (done == 0) {
        done = 1;
        tty_board::release_all();
        keyboard::restore();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace exit_path
