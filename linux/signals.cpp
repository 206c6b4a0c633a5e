#include "linux/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/tollspot.h"
#include "linux/exit_path.h"
#include "linux/keyboard.h"
#include "linux/tty_board.h"

namespace {

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

volatile sig_atomic_t pending_signal = 0;
bool installed = false;
int wake_pipe[2] = {-1, -1};

void open_wake_pipe() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
}

void note(int number) {
    if (pending_signal == 0) {
        pending_signal = number;
    }
    if (wake_pipe[1] >= 0) {
        int saved_errno = errno;
        char byte = 1;
        (void)!write(wake_pipe[1], &byte, 1); // full: a wake is already due
        errno = saved_errno;
    }
}

// The command: the ring wait takes the signal at its next pass.
void on_signal_in_command(int number) {
    note(number);
}

// A library client: nobody would take the signal, so clean up here.
void on_signal_in_library(int number) {
    note(number);
    tty_board::hang_up();
    exit_path::run();
    signals::say_interrupted(pending_signal);
    _exit(STATUS_KEY_ABORT);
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
    keyboard::suspend();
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
    keyboard::resume();
    errno = saved_errno;
}

// Installs `handler` for the ending signals; with `only_defaults`, only
// for those still at their default action.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : ENDING_SIGNALS) {
        sigaddset(&set, number);
    }
    return set;
}

void install_handler(void (*handler)(int), bool only_defaults) {
    open_wake_pipe();
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_mask = ending_signals(); // one handler at a time
    action.sa_flags = 0; // no SA_RESTART: a wait or a write ends at once
    for (int number : ENDING_SIGNALS) {
        struct sigaction old{};
        sigaction(number, nullptr, &old);
        if (!only_defaults || old.sa_handler == SIG_DFL) {
            sigaction(number, &action, nullptr);
        }
    }
    handle_stop_signal();
    installed = true;
}

} // namespace

namespace signals {

void install() {
    install_handler(on_signal_in_command, false);
}

void install_for_library() {
    if (!installed) {
        install_handler(on_signal_in_library, true);
    }
}

void hold(sigset_t& before) {
    sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &before);
}

void release(const sigset_t& before) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int pending() {
    return pending_signal;
}

int wake_fd() {
    return wake_pipe[0];
}

const char* name(int number) {
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
    }
}

void say_interrupted(int number) {
    static volatile sig_atomic_t said = 0;
    if (said) {
        return;
    }
    said = 1;
    // Built by hand: no formatter is safe in a signal handler.
    char line[160];
    size_t length = 0;
    auto put = [&](const char* text) {
        for (; *text != '\0' && length < sizeof line; ++text) {
            line[length++] = *text;
        }
    };
    put(program_invocation_short_name);
    put(": interrupted by ");
    put(name(number));
    put("; exiting with status 2\n");
    (void)!write(2, line, length); // one try, not a loop
}

} // namespace signals

int16_t platform_break_requested() {
    return signals::pending() != 0 ? 1 : 0;
}
