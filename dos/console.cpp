// Console output through DOS handles 1 and 2 (int 21h AH=40h), so that
// redirection works; key test and key read (AH=0Bh and AH=07h); the
// console break handlers.
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "platform/services.h"

extern "C" {
void dos_break_handler();
void dos_critical_error_handler();
}

namespace {

void write_handle(int16_t handle, const char* data, uint16_t length) {
    if (length != 0) {
        dos_call(0x4000, static_cast<uint16_t>(handle), length, near_offset(data));
    }
}

} // namespace

// Unbuffered: every call goes straight to DOS. Each LF goes out as CR LF,
// for the console and for files the output is redirected to alike.
void platform_write(int16_t handle, const char* data, uint16_t length) {
    static const char CR_LF[] = "\r\n";
    uint16_t start = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            write_handle(handle, data + start, static_cast<uint16_t>(i - start));
            write_handle(handle, CR_LF, 2);
            start = static_cast<uint16_t>(i + 1);
        }
    }
    write_handle(handle, data + start, static_cast<uint16_t>(length - start));
}

int16_t platform_key_waiting() {
    if (dos_break_pending) {
        return 1;
    }
    uint8_t waiting = static_cast<uint8_t>(dos_call(0x0B00).ax);
    // A break found by this very call swallowed its key and came back to
    // us as the pending flag.
    return waiting != 0 || dos_break_pending;
}

uint8_t platform_key_read() {
    if (dos_break_pending) {
        dos_break_pending = 0;
        return 0x03;
    }
    return static_cast<uint8_t>(dos_call(0x0700).ax);
}

void dos_break_handlers_install() {
    dos_call(0x2523, 0, 0, near_offset(reinterpret_cast<const void*>(dos_break_handler)));
    dos_call(0x2524, 0, 0,
             near_offset(reinterpret_cast<const void*>(dos_critical_error_handler)));
}
