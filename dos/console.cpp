// Console output through DOS handles 1 and 2 (int 21h AH=40h), so that
// redirection works; key test and key read (AH=0Bh and AH=07h); the
// console break handlers.
#include "dos/bios_data.h"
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

// DOS's key test (int 21h AH=0Bh) costs a delay loop in DOSBox, and the
// ring wait makes one a pass. While standard input is the console, DOS has
// nothing to report unless the BIOS keyboard buffer holds a code or its
// console driver holds the second code of a key read before: so once DOS
// has said "nothing" and no key has been read since, an empty BIOS buffer
// answers for it. Anything in the buffer (Ctrl-C and Ctrl-Break included)
// still goes to DOS.
namespace {


enum : uint8_t { NOT_ASKED, INPUT_ELSEWHERE, CONSOLE, CONSOLE_EMPTY };
uint8_t key_source = NOT_ASKED;

bool standard_input_is_console() {
    // IOCTL get device information: bit 7 a device, bit 0 the console input.
    uint16_t dx = 0;
    asm volatile("int $0x21" : "+d"(dx) : "a"(uint16_t{0x4400}), "b"(uint16_t{0}) : "cc", "memory");
    return (dx & 0x81) == 0x81;
}

bool bios_keyboard_empty() {
    uint32_t head_and_tail = far_peek32_atomic(BIOS_SEGMENT, BIOS_KEYBOARD_HEAD);
    return (head_and_tail & 0xFFFF) == (head_and_tail >> 16);
}

} // namespace

int16_t platform_key_waiting() {
    if (dos_break_pending) {
        return 1;
    }
    if (key_source == CONSOLE_EMPTY && bios_keyboard_empty()) {
        return 0;
    }
    if (key_source == NOT_ASKED) {
        key_source = standard_input_is_console() ? CONSOLE : INPUT_ELSEWHERE;
    }
    uint8_t waiting = static_cast<uint8_t>(dos_call(0x0B00).ax);
    if (key_source == CONSOLE && waiting == 0) {
        key_source = CONSOLE_EMPTY;
    }
    // A break found by this very call swallowed its key and came back to
    // us as the pending flag.
    return waiting != 0 || dos_break_pending;
}

uint8_t platform_key_read() {
    if (key_source == CONSOLE_EMPTY) {
        key_source = CONSOLE; // the driver may now hold a second code
    }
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
