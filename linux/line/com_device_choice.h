// The hardware layer's side of linux/line/com_device.h: the device it opens
// for COMn, and the rule for bare names.
#pragma once

#include <string>

#include "serial/hardware/hosted/line.h"

namespace tty_line {

// The device of COM1 or COM2 as the client, the environment or the
// default names it, as a path.
hosted::DeviceChoice com_device(int com);

// "ttyS1" -> "/dev/ttyS1"; "/dev/ttyS1", "./pty" and "../pty" as they are.
std::string device_path(const std::string& name);

} // namespace tty_line
