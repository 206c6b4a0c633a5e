/*
 * Escapes byte by byte, so embedded NULs and high bytes also come out as text.
 */
#include "host/printable.h"

#include <cstdio>

namespace host {

std::string printable(const std::string& bytes) {
    std::string out;
    // Unsigned, so 0xE9 gives \xE9; a negative char would widen to FFFFFFE9.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace host
