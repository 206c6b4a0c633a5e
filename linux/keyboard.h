// The keyboard on Linux: the terminal on standard input if it is one,
// else the controlling terminal (/dev/tty); none when neither is there.
// On the first key test the terminal is put in non-canonical, no-echo
// mode (signals from Ctrl-C stay on, Enter gives CR as on a PC), and
// every way out restores it (the one clean-up of linux/exit_path.h). The
// key test and key read of the platform services are here too.
//
// Only while we are in the terminal's foreground: a background job (run
// with &, or continued with bg) leaves the terminal to the shell, its
// settings and its keys, and takes it again at the first key test after
// it is brought back (fg). At the end the terminal gets its settings back
// only from a job in its foreground; the shell has restored its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keyboard {

// Finds the terminal and takes it on the first call; later calls do
// nothing.
void start();
// Takes the terminal if we are back in its foreground, then reads what
// it has (never waits, apart from a short look for the rest of an escape
// sequence; at most two reads, and none while the decoder's buffer is
// full or the terminal is not ours). Returns the number of bytes read.
size_t pump();
bool code_waiting();
uint8_t take_code();
// The terminal's descriptor to wait on, or -1 (none, or no room for keys).
int wait_fd();
// True while a terminal is there but not ours (we are in the background):
// pump() takes it once we are in its foreground again.
bool waits_for_foreground();
// Gives the terminal its settings back. Async-signal-safe.
void restore();
// Ctrl-Z: the shell gets its terminal settings while we are stopped, and
// ours come back when we continue in the foreground. Async-signal-safe.
void suspend();
void resume();

} // namespace keyboard
