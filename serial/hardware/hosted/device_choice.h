// Which device is COM1 or COM2 on a host, the same rule everywhere: the
// client's choice from its own code (choose_device), else the
// environment ($TOLLSPOT_COM1, $TOLLSPOT_COM2), else the platform's
// default. A name set empty means the port has no device. The platform
// turns the name into its path (Linux: "ttyUSB0" is /dev/ttyUSB0;
// Windows: "COM7" is \\.\COM7).
#pragma once

#include <cstdint>

#include "serial/hardware/hosted/line.h"

namespace hosted {

// Names the device that the next open of COM `com` (1 or 2) uses; the
// text is copied. nullptr gives the choice back to the environment, ""
// means the port has no device. Returns 0, or 1 for a port other than 1
// or 2.
int16_t choose_device(int16_t com, const char* device);

// The name chosen for COM `com` (1 or 2), as given (not yet a path), or
// none and why.
DeviceChoice chosen_device(int com, const char* default_device);

} // namespace hosted
