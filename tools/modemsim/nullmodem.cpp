/*
 * Splits a byte stream into plain data and line-state escapes, and builds both for the other
 * direction. The decoder hands plain bytes on in runs, with the state changes between them in
 * stream order.
 */
#include "tools/modemsim/nullmodem.h"

namespace modemsim {

NullmodemDecoder::NullmodemDecoder(std::function<void(const std::string&)> data,
                                   std::function<void(uint8_t)> line_state)
    : data_(std::move(data)), line_state_(std::move(line_state)) {}

void NullmodemDecoder::feed(const std::string& bytes) {
    std::string plain;
    for (char ch : bytes) {
        uint8_t c = static_cast<uint8_t>(ch);
        // The flag is a member because a pair may be split: FF can end one feed() and its second
        // byte begin the next.
        if (escape_pending_) {
            escape_pending_ = false;
            if (c == 0xFF) {
                plain += ch;
                continue;
            }
            // Keep the order: bytes before the escape first.
            if (!plain.empty()) {
                data_(plain);
                plain.clear();
            }
            line_state_(c);
            continue;
        }
        if (c == 0xFF) {
            escape_pending_ = true;
            continue;
        }
        plain += ch;
    }
    if (!plain.empty()) {
        data_(plain);
    }
}

std::string nullmodem_escape_data(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += c;
        if (static_cast<uint8_t>(c) == 0xFF) {
            out += c;
        }
    }
    return out;
}

std::string nullmodem_line_state(bool cts, bool dsr) {
    std::string out(1, '\xFF');
    // The byte is 0 to 3, so it cannot be FF and turn the pair into a literal.
    out += static_cast<char>((cts ? 0x01 : 0) | (dsr ? 0x02 : 0));
    return out;
}

} // namespace modemsim
