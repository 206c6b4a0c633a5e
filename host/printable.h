// Bytes as a printable text for logs and test messages: printable ASCII
// as is, a backslash doubled, CR and LF as \r and \n, the rest as \xNN.
#pragma once

#include <string>

namespace host {

std::string printable(const std::string& bytes);

} // namespace host
