#include "support/receive_buffer.h"

#include "serial/serial.h"

namespace testing_support {

// Calls serial_getc until it returns NO_BYTE, so an empty buffer gives an empty string.
std::string take_received() {
    std::string bytes;
    for (int16_t byte; (byte = serial_getc()) != NO_BYTE;) {
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace testing_support
