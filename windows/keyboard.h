// Keys from the console, as DOS's key read gives them: a key with a
// character gives that character (space 20h, Esc 1Bh, Enter 0Dh); a key
// without one (cursor, function keys) gives 0, then its PC scan code.
// Shift, Ctrl, Alt and the lock keys alone give nothing, as on a PC.
//
// Only a console counts: standard input redirected from a file, a pipe
// or NUL gives no keys, and there is then nothing to wait on.
#pragma once

#include "windows/win32.h"

#include <cstdint>

namespace keyboard {

// Takes in every event the console holds now; never waits.
void pump();
bool code_waiting();
// The oldest code, removed; only while keyboard::code_waiting().
uint8_t take_code();
// The console's input handle, signalled while it holds events; nullptr
// without a console.
HANDLE wait_handle();

// The codes of one key-down event, as above: 0, 1 or 2 codes in `codes`.
// Returns how many.
int codes_of(const KEY_EVENT_RECORD& key, uint8_t codes[2]);

} // namespace keyboard
