// How a Win32 port's name is opened: "COM7" means \\.\COM7, the name
// every COM port opens by (COM10 and above included); any other name
// (\\.\COM12, a device path) is opened as it is.
#pragma once

#include <string>

namespace com_line {

std::string com_path(const std::string& name);

} // namespace com_line
