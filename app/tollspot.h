// The ring check command.
#pragma once

#include <stdint.h>

#include "serial/serial.h"

enum {
    STATUS_NOTHING = 0,   // no RING, no key; or the space bar
    STATUS_RING = 1,      // the modem said RING
    STATUS_KEY_ABORT = 2, // another key: do not call out
    STATUS_ERROR = 9,     // wrong argument count, or the port did not open
};

extern LineSettings line_settings;
// The command's settings as at program start, for a test that runs the
// command many times in one process.
void tollspot_reset();

// The command's entry: argv[0] is the program's name. Returns the exit
// status; the platform's start-up makes it the process's.
int16_t tollspot_entry(int16_t argc, char** argv);

// The 7-second wait for RING with keyboard abort. Frees the traces and
// closes the port before it returns 0, 1 or 2.
int16_t ring_wait(int16_t com_port);

// Decimal conversion of an argument: leading white space, an optional sign,
// digits up to the first non-digit; no digits give 0. Never rejects text.
int32_t decimal_value(const char* text);
