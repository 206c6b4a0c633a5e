// The Linux build's serial lines on the hosted board (tty_board.cpp):
// what its clean-up and signal handlers do to them.
#pragma once

namespace tty_board {

// Drops DTR (RTS stays up) on every open line, as serial_close(0) does,
// so that the modem hangs up. Async-signal-safe.
void hang_up();
// Restores every open line's termios, closes it and releases its locks.
// Safe to call more than once. Async-signal-safe.
void release_all();

} // namespace tty_board
