// The few C library routines g++ emits calls to on its own (structure
// copies, zero-filled arrays) even in a freestanding build. This file is
// compiled with -fno-tree-loop-distribute-patterns so that these loops
// are not turned back into calls to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dest, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    while (count-- != 0) {
        *d++ = *s++;
    }
    return dest;
}

void* memmove(void* dest, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    if (d < s) {
        while (count-- != 0) {
            *d++ = *s++;
        }
    } else {
        while (count != 0) {
            --count;
            d[count] = s[count];
        }
    }
    return dest;
}

void* memset(void* dest, int value, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    while (count-- != 0) {
        *d++ = static_cast<uint8_t>(value);
    }
    return dest;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; count != 0; --count, ++x, ++y) {
        if (*x != *y) {
            return *x < *y ? -1 : 1;
        }
    }
    return 0;
}

} // extern "C"
