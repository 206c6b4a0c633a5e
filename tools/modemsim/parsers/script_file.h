// Reads a --script file: a regular file of at most a megabyte. A
// directory, a device such as /dev/zero or a FIFO is refused at once
// (a FIFO would block the start, /dev/zero never ends).
#pragma once

#include <string>

namespace modemsim {

// Returns an empty string, or why the file cannot be a script.
std::string read_script_file(const std::string& path, std::string& text);

} // namespace modemsim
