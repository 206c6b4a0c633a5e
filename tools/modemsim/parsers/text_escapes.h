// Backslash escapes in the texts a script or --send gives: \r \n \t \0
// \\ \e (ESC) and \xNN. Anything else after a backslash stands for itself.
#pragma once

#include <string>

#include "host/printable.h"

namespace modemsim {

std::string unescape(const std::string& text);
// Bytes as a printable text for the log.
using host::printable;

} // namespace modemsim
