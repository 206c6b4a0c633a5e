/*
 * Decodes backslash escapes in one pass from left to right, building a new string. Decoded
 * characters are not scanned again, so an escaped backslash cannot start another escape.
 */
#include "tools/modemsim/parsers/text_escapes.h"

#include <cctype>

namespace modemsim {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A lone backslash at the end of the text is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'e': out += '\x1b'; break;
        case 'x': {
            int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                // Only the x has been consumed here, so "\xZ1" becomes "xZ1".
                out += 'x'; // not a complete \xNN: keep the letter
                break;
            }
            // For "\x1b" this is 1 * 16 + 11 = 27.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

} // namespace modemsim
