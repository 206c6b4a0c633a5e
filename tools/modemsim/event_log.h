// One line per event, each with the seconds since the start:
//   "   1.503 rx AT\r"
#pragma once

#include <string>

namespace modemsim {

// Logs to this descriptor (stderr unless --log names a file).
void log_to(int fd);
void log_event(const std::string& text);

} // namespace modemsim
