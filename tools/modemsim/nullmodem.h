// The line-state escapes of DOSBox's nullmodem port (when it is not
// transparent). In the stream from DOSBox, FF xx reports its modem control
// outputs (bit 0 RTS, bit 1 DTR) and FF FF is one literal 0xFF. Towards
// DOSBox, FF xx sets its modem status inputs (bit 0 CTS, bit 1 DSR) and a
// literal 0xFF must be sent as FF FF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace modemsim {

class NullmodemDecoder {
public:
    // `data` gets the plain bytes, `line_state` every FF xx with xx != FF.
    NullmodemDecoder(std::function<void(const std::string&)> data,
                     std::function<void(uint8_t)> line_state);
    void feed(const std::string& bytes);

private:
    std::function<void(const std::string&)> data_;
    std::function<void(uint8_t)> line_state_;
    bool escape_pending_ = false;
};

std::string nullmodem_escape_data(const std::string& bytes);
std::string nullmodem_line_state(bool cts, bool dsr);

} // namespace modemsim
