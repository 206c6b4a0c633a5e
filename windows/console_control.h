// Ctrl-C, Ctrl-Break, closing the console window, logging off and shutting
// down, through SetConsoleCtrlHandler. The handler runs on a thread of
// its own that the system starts.
//
// The command (console_control::for_command) takes each of them as DOS
// does Ctrl-C: as the key 03h, "another key", so the wait ends with status
// 2 and the port closed (DTR dropped) and given its settings back by the
// one way out. For a close, log-off or shut-down the handler then holds
// the process until the command's main has cleaned up and exits.
//
// A library client gets one when it opens a line, unless the command's
// is in place (console_control::for_library; a handler the client adds
// later runs before it): it drops DTR, gives every
// line its settings back, says "<program>: interrupted by Ctrl-C; exiting
// with status 2" and ends the process with status 2.
#pragma once

#include "windows/win32.h"

namespace console_control {

void for_command();
void for_library();
// A break has come and not yet been taken as a key.
bool break_pending();
void break_taken();
// Signalled when a break comes: the idle wait watches it.
HANDLE wake_event();

} // namespace console_control
