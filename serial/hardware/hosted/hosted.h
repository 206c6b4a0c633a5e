// The process's one hosted board, for a host platform's services: its
// clocks call the poll point, its clean-up gives the lines back. The
// board is made on first use (the first port access or clock reading)
// and lives until the process ends; board::current() is its PC board.
#pragma once

#include "serial/hardware/hosted/hosted_board.h"
#include "serial/hardware/hosted/line.h"
#include "serial/hardware/hosted/poll_point.h"

namespace hosted {

// Supplied by the platform: its pieces, made on first use and living
// until the process ends.
Platform& platform();

HostedBoard& the_board();
PollPoint& poll_point();

// Drop DTR on, and give back, every open line; nothing before the board
// is made. Async-signal-safe.
void hang_up_lines();
void release_lines();

} // namespace hosted
