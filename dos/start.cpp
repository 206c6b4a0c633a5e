// From the start-up code to the program's entry and back to DOS: the
// argument words from the PSP, the heap between BSS and stack, the break
// handlers, then the exit status through int 21h AH=4Ch.
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "dos/command_line.h"

extern "C" {
extern uint8_t __bss_end[];
extern uint8_t DOS_STACK_SIZE[]; // an absolute symbol of the linker script
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void dos_start(uint32_t stack_top);
}

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;
// The tail holds at most 127 characters, so at most 64 words.
constexpr int16_t MAX_WORDS = 64;

char command_tail[128];
char program_path[80];
char* words[MAX_WORDS + 1];

void copy_command_tail() {
    uint16_t psp = our_segment();
    uint8_t length = far_peek8(psp, PSP_TAIL_LENGTH);
    uint16_t i = 0;
    for (; i < length && i < sizeof command_tail - 1; ++i) {
        char c = static_cast<char>(far_peek8(psp, static_cast<uint16_t>(PSP_TAIL + i)));
        if (c == '\r') {
            break;
        }
        command_tail[i] = c;
    }
    command_tail[i] = '\0';
}

// DOS 3 and later put the program's path behind the environment strings:
// "NAME=value" texts, an empty one, a word count, then the path.
void copy_program_path() {
    uint16_t environment = far_peek16(our_segment(), PSP_ENVIRONMENT);
    if (environment == 0) {
        return;
    }
    uint16_t at = 0;
    while (at < 0x8000 && (far_peek8(environment, at) != 0 || far_peek8(environment, at + 1) != 0)) {
        ++at;
    }
    at = static_cast<uint16_t>(at + 2);
    if (far_peek16(environment, at) == 0) {
        return;
    }
    at = static_cast<uint16_t>(at + 2);
    for (uint16_t i = 0; i < sizeof program_path - 1; ++i) {
        char c = static_cast<char>(far_peek8(environment, static_cast<uint16_t>(at + i)));
        if (c == '\0') {
            break;
        }
        program_path[i] = c;
    }
}

} // namespace

void dos_start(uint32_t stack_top) {
    for (void (**init)() = __init_array_start; init != __init_array_end; ++init) {
        (*init)();
    }
    dos_break_handlers_install();
    uint32_t heap_end = stack_top - reinterpret_cast<uintptr_t>(DOS_STACK_SIZE);
    dos_heap_init(__bss_end, reinterpret_cast<uint8_t*>(heap_end));
    dos_ticks_init();

    copy_program_path();
    copy_command_tail();
    words[0] = program_path;
    int16_t count = split_command_line(command_tail, words + 1, MAX_WORDS);
    int16_t status = dos_program(static_cast<int16_t>(count + 1), words);
    dos_exit(static_cast<uint8_t>(status));
}
