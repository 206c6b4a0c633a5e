#include "app/tollspot.h"

static int is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t decimal_value(const char* text) {
    while (is_white(*text)) {
        ++text;
    }
    int negative = 0;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Accumulate as a negative number so that the most negative value
    // fits; a value beyond the 32-bit range stops growing at its limit
    // (and is then refused by whoever checks its range).
    const int32_t LIMIT = -2147483647 - 1;
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int32_t digit = *text - '0';
        if (value < (LIMIT + digit) / 10) {
            value = LIMIT;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) {
        return value;
    }
    return value == LIMIT ? 2147483647 : -value;
}
