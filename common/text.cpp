/*
 * Plain byte loops over NUL-terminated texts, with no allocation and no shared state; none of them
 * checks for a null pointer.
 */
#include "common/text.h"

size_t text_length(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    return n;
}

int text_equal(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // "ab" against "abc" stops at NUL and 'c', which differ, so a mere prefix is not equal.
    return *a == *b;
}

int text_contains(const char* haystack, const char* needle) {
    if (*needle == '\0') {
        return 1;
    }
    for (const char* start = haystack; *start != '\0'; ++start) {
        const char* h = start;
        const char* n = needle;
        // The end of the haystack stops this too, since its NUL cannot match a needle character
        // that is not NUL.
        while (*n != '\0' && *h == *n) {
            ++h;
            ++n;
        }
        if (*n == '\0') {
            return 1;
        }
    }
    return 0;
}

int text_copy(char* dest, size_t capacity, const char* source) {
    size_t length = text_length(source);
    if (length + 1 > capacity) {
        return 1;
    }
    for (size_t i = 0; i <= length; ++i) {
        dest[i] = source[i];
    }
    return 0;
}

int text_from_long(char* out, int32_t value) {
    // Work on the magnitude as unsigned so that -2147483648 needs no
    // special case.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Ten digits hold 2147483648, the largest magnitude; with '-' and the NUL that makes 12 bytes
    // in `out`.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    int length = 0;
    if (value < 0) {
        out[length++] = '-';
    }
    while (count > 0) {
        out[length++] = digits[--count];
    }
    out[length] = '\0';
    return length;
}
