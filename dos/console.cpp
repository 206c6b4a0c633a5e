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
// nothing to report unless the keyboard BIOS has a key (its console
// driver asks int 16h, where a resident program's hook may answer) or the
// driver holds the second code of a key read before: so once DOS has said
// "nothing" and no key has been read since, int 16h answers for it. A key
// it reports, Ctrl-Break's 0000 word included, still goes to DOS.
namespace {

enum : uint8_t { NOT_ASKED, INPUT_ELSEWHERE, CONSOLE };
uint8_t key_source = NOT_ASKED;

bool standard_input_is_console() {
    // IOCTL get device information: bit 7 a device, bit 0 the console input.
    uint16_t dx = 0;
    asm volatile("int $0x21" : "+d"(dx) : "a"(uint16_t{0x4400}), "b"(uint16_t{0}) : "cc", "memory");
    return (dx & 0x81) == 0x81;
}

// The int 16h keystroke check: AH=11h where the BIOS has an enhanced
// keyboard (AH=01h drops its extra keys), AH=01h where it has not and may
// not know AH=11h. Chosen when DOS first says no key, as DOS's own console
// driver chooses. ZF clear when a key waits, its word in AX.
uint16_t key_check = 0x0100;

void choose_key_check() {
    if (far_peek8(BIOS_SEGMENT, BIOS_KEYBOARD_FLAGS_3) & 0x10) {
        key_check = 0x1100;
    }
}

inline bool bios_key_waiting(uint16_t& word) {
    bool waiting;
    asm volatile("int $0x16" : "=@ccnz"(waiting), "=a"(word) : "a"(key_check) : "memory");
    return waiting;
}

// DOS's answer, and what to make of int 16h's when the two differ.
__attribute__((noinline)) int16_t ask_dos() {
    uint16_t word = 0;
    bool bios_waiting = dos_console_quiet && bios_key_waiting(word);
    dos_console_quiet = 0;
    if (key_source == NOT_ASKED) {
        key_source = standard_input_is_console() ? CONSOLE : INPUT_ELSEWHERE;
        choose_key_check();
    }
    uint8_t waiting = static_cast<uint8_t>(dos_call(0x0B00).ax);
    if (bios_waiting && waiting == 0 && !dos_break_pending) {
        if (word == 0) {
            // Ctrl-Break's word, which DOS took out of the buffer without
            // a break of its own (DOSBox's does): the break is ours to take.
            dos_break_pending = 1;
        } else {
            // A key from a resident program's int 16h hook, which DOS's
            // status call did not ask (DOSBox's looks at the buffer): its
            // key read will get it through int 16h.
            return 1;
        }
    }
    if (key_source == CONSOLE && waiting == 0 && !dos_break_pending) {
        dos_console_quiet = 1;
    }
    // A break found by this very call swallowed its key and came back to
    // us as the pending flag.
    return waiting != 0 || dos_break_pending;
}

} // namespace

// Asked on every pass of the ring wait: the common answer, no key, costs
// one int 16h.
int16_t platform_key_waiting() {
    uint16_t word;
    if (dos_console_quiet && !bios_key_waiting(word)) {
        return 0;
    }
    return ask_dos();
}

uint8_t platform_key_read() {
    dos_console_quiet = 0; // the driver may now hold a second code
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
