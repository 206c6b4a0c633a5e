// Linux: which serial device is COM1 or COM2.
//
// Without a call the environment decides: $TOLLSPOT_COM1 and
// $TOLLSPOT_COM2, else /dev/ttyS0 and /dev/ttyS1 (a variable set but
// empty: there is no such port). A client can name the device from its
// own code instead:
//
//   #include "linux/line/com_device.h"
//   posix_set_com_device(2, "/dev/ttyUSB0");
//   serial_open(2, 19200, PARITY_NONE, 8, 1);
//
// A name that does not begin with "/" is a device under /dev, as with cu
// and minicom: "ttyUSB0" is /dev/ttyUSB0, "serial/by-id/modem" is
// /dev/serial/by-id/modem. Only "./name" and "../name" are taken relative
// to the current folder.
#pragma once

#include <stdint.h>

// Names the device that the next serial_open of COM `com` (1 or 2) opens;
// the text is copied. nullptr gives the choice back to the environment,
// "" means the port has no device (serial_open then fails, saying so).
// Returns 0, or 1 for a port other than 1 or 2.
int16_t posix_set_com_device(int16_t com, const char* device);
