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

struct Named {
    int number;
    const char* name;
};

// Every signal whose default action ends the process, apart from the
// faults below and the real-time signals (SIGRTMIN to SIGRTMAX).
const Named ENDING_SIGNALS[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},   {SIGSTKFLT, "SIGSTKFLT"},
};
// A fault (or abort()): the program cannot go on, but the line and the
// terminal are given back before it ends as the default action would.
const int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The real-time signals by the names kill -l gives them: SIGRTMIN,
// SIGRTMIN+1 ... SIGRTMAX-1, SIGRTMAX. Written at install, so that a
// handler only reads them.
const int MOST_REAL_TIME = 32;
char real_time_names[MOST_REAL_TIME][16];

volatile sig_atomic_t pending_signal = 0;
bool installed = false;
int wake_pipe[2] = {-1, -1};
// A fault handler's stack: a SIGSEGV from a stack overflow has no room on
// the program's own.
alignas(16) char fault_stack[64 * 1024];

template <typename Visit>
void for_each_ending(Visit visit) {
    for (const Named& signal : ENDING_SIGNALS) {
        visit(signal.number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX && number - SIGRTMIN < MOST_REAL_TIME; ++number) {
        visit(number);
    }
}

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for_each_ending([&set](int number) { sigaddset(&set, number); });
    return set;
}

// The ending signals and the faults: while one handler runs, no other
// clean-up starts.
sigset_t handled_signals() {
    sigset_t set = ending_signals();
    for (int number : FAULT_SIGNALS) {
        sigaddset(&set, number);
    }
    return set;
}

void name_real_time_signals() {
    int count = SIGRTMAX - SIGRTMIN + 1;
    for (int offset = 0; offset < count && offset < MOST_REAL_TIME; ++offset) {
        char* out = real_time_names[offset];
        bool from_top = offset > (count - 1) / 2;
        int distance = from_top ? count - 1 - offset : offset;
        const char* base = from_top ? "SIGRTMAX" : "SIGRTMIN";
        size_t length = 0;
        while (base[length] != '\0') {
            out[length] = base[length];
            ++length;
        }
        if (distance > 0) {
            out[length++] = from_top ? '-' : '+';
            if (distance >= 10) {
                out[length++] = static_cast<char>('0' + distance / 10);
            }
            out[length++] = static_cast<char>('0' + distance % 10);
        }
        out[length] = '\0';
    }
}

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

// From a handler: the signal's default action, now (stop, or end the
// process). Async-signal-safe.
void take_default_action(int number) {
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

// Gives everything back, then ends by the signal's default action, so
// that the shell and a core file still tell what happened.
void on_fault(int number) {
    tty_board::hang_up();
    exit_path::run();
    take_default_action(number);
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
    take_default_action(SIGTSTP); // stopped here until SIGCONT
    handle_stop_signal();
    keyboard::resume();
    errno = saved_errno;
}

// Sets `handler` for `number`; with `only_defaults`, only while the
// signal is still at its default action. A signal ignored when the program
// started stays ignored: nohup ignores SIGHUP, and a shell ignores SIGINT
// and SIGQUIT for a job it starts with `&`, so that a hang-up or a Ctrl-C
// meant for the terminal's foreground does not end it.
void set_handler(int number, const struct sigaction& action, bool only_defaults) {
    struct sigaction old{};
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN ||
        (only_defaults && old.sa_handler != SIG_DFL)) {
        return;
    }
    sigaction(number, &action, nullptr);
}

void install_fault_handlers(bool only_defaults) {
    stack_t alternate{};
    // One the program (or a sanitizer) set up already stays.
    if (sigaltstack(nullptr, &alternate) == 0 && (alternate.ss_flags & SS_DISABLE)) {
        alternate.ss_sp = fault_stack;
        alternate.ss_size = sizeof fault_stack;
        alternate.ss_flags = 0;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action{};
    action.sa_handler = on_fault;
    action.sa_mask = handled_signals();
    action.sa_flags = SA_ONSTACK;
    for (int number : FAULT_SIGNALS) {
        set_handler(number, action, only_defaults);
    }
}

void install_handler(void (*handler)(int), bool only_defaults) {
    open_wake_pipe();
    name_real_time_signals();
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_mask = handled_signals();
    action.sa_flags = 0; // no SA_RESTART: a wait or a write ends at once
    for_each_ending([&](int number) { set_handler(number, action, only_defaults); });
    install_fault_handlers(only_defaults);
    handle_stop_signal();
    installed = true;
}

} // namespace

namespace signals {

void install() {
    install_handler(on_signal_in_command, false);
    // Never stopped by the terminal: a background run under stty tostop
    // still writes its lines, rather than stopping with the line and its
    // locks held, and the keyboard leaves a terminal it is not in the
    // foreground of alone (a read there fails, and is not made).
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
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
    for (const Named& signal : ENDING_SIGNALS) {
        if (signal.number == number) {
            return signal.name;
        }
    }
    int offset = number - SIGRTMIN;
    if (offset >= 0 && number <= SIGRTMAX && offset < MOST_REAL_TIME && real_time_names[offset][0] != '\0') {
        return real_time_names[offset];
    }
    return "a signal";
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
