#include "linux/locks/lock_text.h"

#include <cstdint>
#include <cstring>

namespace locks {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

LockOwner owner_if_valid(long value) {
    if (value < 1 || value > PID_LIMIT) {
        return LockOwner{LockText::GARBAGE, 0};
    }
    return LockOwner{LockText::PID, static_cast<pid_t>(value)};
}

// Blanks, up to ten digits, blanks: true and the value; else false.
bool parse_ascii(const char* bytes, size_t size, long& value) {
    size_t i = 0;
    while (i < size && bytes[i] == ' ') {
        ++i;
    }
    size_t digits = 0;
    value = 0;
    while (i < size && bytes[i] >= '0' && bytes[i] <= '9') {
        if (++digits > 10) {
            return false;
        }
        value = value * 10 + (bytes[i] - '0');
        ++i;
    }
    if (digits == 0) {
        return false;
    }
    while (i < size && is_blank(bytes[i])) {
        ++i;
    }
    return i == size;
}

} // namespace

LockOwner parse_lock_text(const char* bytes, size_t size) {
    if (size == 0) {
        return LockOwner{LockText::EMPTY, 0};
    }
    long value = 0;
    if (parse_ascii(bytes, size, value)) {
        return owner_if_valid(value);
    }
    // Four bytes that are not digits: the binary form. (A pid's four bytes
    // are never all digits and blanks: that would be above 0x20202020.)
    if (size == sizeof(int32_t)) {
        int32_t binary = 0;
        std::memcpy(&binary, bytes, sizeof binary);
        return owner_if_valid(binary);
    }
    return LockOwner{LockText::GARBAGE, 0};
}

} // namespace locks
