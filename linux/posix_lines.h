// What the Linux platform services need from the machine behind the real
// ttys: taking in what the lines received, the descriptors to wait on
// while the program is idle, and giving everything back.
#pragma once

#include <poll.h>

#include <cstddef>

// Reads what the open lines have (never waits), as far as the receive
// buffer has room and only while it is empty, and lets the UARTs take it,
// running the receive handler where the interrupt gate is open. Returns
// the number of bytes read from the devices.
size_t posix_lines_pump();
// Descriptors to wait on for received bytes (none while nothing may be
// read); returns how many were put.
int posix_lines_wait_fds(pollfd* fds, int capacity);
// Whether a line that could not be opened has said why on standard error
// in this run (one line, naming the device).
bool posix_lines_open_failure_reported();
// Drops DTR (RTS stays up) on every open line, as serial_close(0) does,
// so that the modem hangs up. Async-signal-safe.
void posix_lines_hang_up();
// Restores every open line's termios, closes it and releases its locks.
// Safe to call more than once. Async-signal-safe.
void posix_lines_release_all();
