// What the Linux platform services need from the hardware layer behind
// the real ttys: taking in what the lines received, the descriptors to
// wait on while the program is idle, and giving everything back.
#pragma once

#include <poll.h>

#include <cstddef>

// Reads what the open lines have (never waits) and lets the UARTs take
// it, running the receive handler where the interrupt gate is open.
// Returns the number of bytes read from the devices.
size_t posix_lines_pump();
// Descriptors to wait on for received bytes; returns how many were put.
int posix_lines_wait_fds(pollfd* fds, int capacity);
// Non-zero while received bytes wait for the UART to take them (the
// interrupt gate is closed): the program still has work queued.
int posix_lines_backlog();
// Restores every open line's termios, closes it and releases its locks.
// Safe to call more than once.
void posix_lines_release_all();
