// Which Win32 port is COM1 or COM2: $TOLLSPOT_COM1 and $TOLLSPOT_COM2
// name another, else COM1 and COM2 themselves (a variable set but empty:
// there is no such port). "COM7" means \\.\COM7, the name every COM port
// opens by, COM10 and above included; any other name (\\.\COM12, a
// device path) is opened as it is.
#pragma once

#include <string>

namespace com_line {

struct ComName {
    std::string name;     // as messages call it: COM7, \\.\COM12; empty: none
    std::string path;     // as CreateFile opens it
    std::string why_none; // when there is no port
};

ComName com_name(int com);

} // namespace com_line
