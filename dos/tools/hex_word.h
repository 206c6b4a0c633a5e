// A key as the DOSBox test helpers take it on their command lines: one hex
// word, scan code high and character low (3920 space, 1E61 a).
#pragma once

#include <stdint.h>

inline bool parse_hex_word(const char* text, uint16_t* value) {
    uint16_t result = 0;
    int digits = 0;
    for (; *text != '\0'; ++text, ++digits) {
        char c = *text;
        uint16_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint16_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint16_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint16_t>(c - 'a' + 10);
        } else {
            return false;
        }
        result = static_cast<uint16_t>(result * 16 + digit);
    }
    *value = result;
    return digits >= 1 && digits <= 4;
}
