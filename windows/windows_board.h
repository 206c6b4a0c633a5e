// The Windows build's COM ports on the hosted board (windows_board.cpp).
#pragma once

namespace windows_board {

// Why an open port cannot serve the run (it refused a setting), or "":
// the wait then ends as an aborted one, and the command says why with
// status 9.
const char* refusal();

} // namespace windows_board
