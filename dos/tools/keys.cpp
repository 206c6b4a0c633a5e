// KEYS.COM: puts keys into the BIOS keyboard buffer for the program run
// after it (int 16h AH=05h). Each argument is one key as a hex word, scan
// code high and character low: 3920 space, 1E61 a, 4800 up-arrow, 2E03
// Ctrl-C, 0000 Ctrl-Break. Exits 0, or 1 when the buffer was full or an
// argument was not a hex word.
#include "dos/dos_platform.h"
#include "dos/tools/hex_word.h"

namespace {

bool stuff_key(uint16_t key) {
    uint16_t ax;
    asm volatile("int $0x16" : "=a"(ax) : "a"(uint16_t{0x0500}), "c"(key) : "memory");
    return (ax & 0xFF) == 0;
}

} // namespace

int16_t dos_program(int16_t argc, char** argv) {
    for (int16_t i = 1; i < argc; ++i) {
        uint16_t key;
        if (!parse_hex_word(argv[i], &key) || !stuff_key(key)) {
            return 1;
        }
    }
    return 0;
}
