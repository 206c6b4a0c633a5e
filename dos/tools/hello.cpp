// HELLO.COM: proves the start-up, the console and the exit status in
// DOSBox. Prints its own path and its argument words, one a line in
// brackets, and exits with the number of words.
#include "dos/dos_platform.h"
#include "common/console.h"

int16_t dos_program(int16_t argc, char** argv) {
    con_printf("Hello from DOS.\n[%s]\n", argv[0]);
    for (int16_t i = 1; i < argc; ++i) {
        con_printf("[%s]\n", argv[i]);
    }
    return static_cast<int16_t>(argc - 1);
}
