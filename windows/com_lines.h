// What the Windows platform services need from the machine behind the COM
// ports: taking in what the lines received, whether a line may be read
// now (the idle wait then looks again soon), and giving everything back.
#pragma once

#include <cstddef>

namespace com_lines {

// Reads what the open lines have (never waits), as far as the receive
// buffer has room and only while it is empty, and lets the UARTs take it.
// Returns the number of bytes read from the ports.
size_t pump();
// True while a line is open and the receive buffer would take bytes.
bool may_read();
// Drops DTR (RTS stays up) on every open line, so that the modem hangs up.
void hang_up();
// Gives every open line its DCB and time-outs back and closes it. Safe to
// call more than once, and from the console's control thread.
void release_all();
// The reason a line refused its settings ("" while none has): the run
// then ends as an aborted one, and the command's main says why with
// status 9.
const char* refusal();

} // namespace com_lines
