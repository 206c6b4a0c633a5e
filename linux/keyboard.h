// The keyboard on Linux: the terminal on standard input if it is one,
// else the controlling terminal (/dev/tty); none when neither is there or
// we are not in the terminal's foreground. On the first key test the
// terminal is put in non-canonical, no-echo mode (signals from Ctrl-C
// stay on, Enter gives CR as on a PC), and every way out restores it
// (the one clean-up of linux/exit_path.h). The key test and key read of
// the platform services are here too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keyboard {

// Takes the terminal on the first call; later calls do nothing.
void start();
// Reads what the terminal has (never waits, apart from a short look for
// the rest of an escape sequence; at most two reads, and none while the
// decoder's buffer is full). Returns the number of bytes read.
size_t pump();
bool code_waiting();
uint8_t take_code();
// The terminal's descriptor to wait on, or -1 (none, or no room for keys).
int wait_fd();
// Gives the terminal its settings back. Async-signal-safe.
void restore();
// Ctrl-Z: the shell gets its terminal settings while we are stopped, and
// ours come back when we continue. Async-signal-safe.
void suspend();
void resume();

} // namespace keyboard
