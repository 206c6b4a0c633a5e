// RESIDENT.COM: stays resident with a hook that plays a part of the PC for
// the program run after it, as keyboard macro and remote-control programs
// do on real machines.
//   RESIDENT KEY hhhh  hooks int 16h and hands out the key hhhh (a hex
//                      word as KEYS takes it) once, through the hook alone:
//                      the BIOS keyboard buffer stays empty
//   RESIDENT BREAK     hooks the timer tick and, once serial vector 0x0B
//                      has changed (the program opened its port), does
//                      once what the BIOS does on Ctrl-Break
// Exits 1 on wrong arguments; otherwise it does not come back (DOS keeps
// it in memory).
#include "common/text.h"
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "dos/tools/hex_word.h"
#include "serial/hardware/hal.h"
#include "serial/hardware/registers.h"

extern "C" {
void resident_keyboard_hook();
void resident_timer_hook();
extern hw_vector resident_old_keyboard;
extern hw_vector resident_old_timer;
extern hw_vector resident_vector_0b;
extern uint16_t resident_key;
extern uint8_t __bss_end[];
}

namespace {

constexpr uint8_t KEYBOARD_VECTOR = 0x16;
constexpr uint8_t TIMER_TICK_VECTOR = 0x1C;

hw_vector ours(void (*hook)()) {
    return (static_cast<uint32_t>(our_segment()) << 16) | near_offset(reinterpret_cast<const void*>(hook));
}

[[noreturn]] void stay_resident() {
    // int 21h AH=31h: keep the PSP and the image up to the end of BSS.
    uint16_t paragraphs = static_cast<uint16_t>((near_offset(__bss_end) + 15u) / 16u);
    asm volatile("int $0x21" : : "a"(uint16_t{0x3100}), "d"(paragraphs) : "memory");
    __builtin_unreachable();
}

} // namespace

int16_t dos_program(int16_t argc, char** argv) {
    if (argc == 3 && text_equal(argv[1], "KEY") && parse_hex_word(argv[2], &resident_key)) {
        resident_old_keyboard = get_vector(KEYBOARD_VECTOR);
        set_vector(KEYBOARD_VECTOR, ours(resident_keyboard_hook));
        stay_resident();
    }
    if (argc == 2 && text_equal(argv[1], "BREAK")) {
        resident_vector_0b = get_vector(VECTOR_IRQ3);
        resident_old_timer = get_vector(TIMER_TICK_VECTOR);
        set_vector(TIMER_TICK_VECTOR, ours(resident_timer_hook));
        stay_resident();
    }
    return 1;
}
