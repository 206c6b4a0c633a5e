// The one clean-up of every way out on Linux: every line's termios
// restored, the line closed and its locks released, and the terminal's
// settings given back. It runs once, whoever calls it first: the
// command's main, the atexit handler (a library client that returns from
// main or calls exit), or the handler of a signal that ends a library
// client. Async-signal-safe.
#pragma once

namespace exit_path {

void install();
void run();

} // namespace exit_path
