// A small client of the serial library, written the way a dialer would
// check its modem before a call: open the port, send "AT", wait for "OK",
// log what happened, close.
#pragma once

#include <stdint.h>

// Checks the modem on COM2 at 19200 bps, 8 data bits, no parity, 1 stop
// bit. Everything the modem sends is echoed to the screen; the diagnostic
// log goes to the screen and, if `log_path` can be opened, to that file.
// Returns 0 when the modem answered OK within 5 seconds, 1 otherwise.
int16_t dialer_check_modem(const char* log_path);
