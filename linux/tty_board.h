// What the Linux platform services need from the machine behind the real
// ttys: taking in what the lines received, the descriptors to wait on
// while the program is idle, and giving everything back.
#pragma once

#include <poll.h>

#include <cstddef>

namespace tty_board {

// Reads what the open lines have (never waits), as far as the receive
// buffer has room and only while it is empty, and lets the UARTs take it,
// running the receive handler where the interrupt gate is open. Returns
// the number of bytes read from the devices.
size_t pump();
// Descriptors to wait on for received bytes (none while nothing may be
// read); returns how many were put.
int wait_fds(pollfd* fds, int capacity);
// Drops DTR (RTS stays up) on every open line, as serial_close(0) does,
// so that the modem hangs up. Async-signal-safe.
void hang_up();
// Restores every open line's termios, closes it and releases its locks.
// Safe to call more than once. Async-signal-safe.
void release_all();

} // namespace tty_board
