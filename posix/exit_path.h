// What every way out of the program does, once: the port's interrupt off
// and its vectors given back if the program left them hooked, the
// terminal restored, every line's termios restored and its locks
// released. Registered with atexit too.
#pragma once

void exit_path_install();
void exit_path_run();

// The exit status of a run aborted by a signal ("abort the callout").
enum { STATUS_SIGNAL = 2 };
