// The signals that end a run on Linux: every one whose default action
// ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,
// SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,
// SIGSTKFLT, SIGRTMIN to SIGRTMAX), apart from the faults. Each "aborts
// the callout": status 2 and one stderr line, "tollspot: interrupted by
// SIGTERM; exiting with status 2", after the one clean-up of
// exit_path.h, which runs once however many signals arrive.
//
// The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP)
// drop DTR and run that clean-up in the handler, on a stack of its own,
// then end the process by the signal's default action, so that the shell
// and a core file still tell what happened.
//
// The command (install) only notes the first signal in its
// handler: the ring wait takes it at its next pass (platform_break_requested),
// closing the port as serial_close(0) does (DTR dropped, so the modem
// hangs up) and freeing the traces, and the command's main cleans up and
// says why. Nothing holds the program meanwhile: a wait in poll ends at
// once, and a write to a stdout nobody reads is given up.
//
// A library client gets the same clean-up from the platform: when it
// opens a line, every one of these signals it left at its default action
// (the faults too, as above) gets a handler that drops DTR, restores the terminal and the lines,
// releases the locks, says why under the client's name and ends the
// process with status 2.
//
// SIGTSTP (Ctrl-Z) gives the terminal its settings back while the
// program is stopped, and takes it again on SIGCONT.
#pragma once

#include <signal.h>

namespace signals {

void install();
void install_for_library();
// Holds the ending signals back (while a line is opened, until its
// clean-up is in place) and lets them through again.
void hold(sigset_t& before);
void release(const sigset_t& before);
// The first signal that asked us to stop, or 0.
int pending();
// Readable once a signal has asked us to stop: a wait in poll watches it.
int wake_fd();
// "SIGTERM", "SIGRTMIN+1" and so on (kill -l's names).
const char* name(int number);
// Writes "<program>: interrupted by SIGTERM; exiting with status 2" to
// standard error, at most once and never waiting. Async-signal-safe.
void say_interrupted(int number);

} // namespace signals
