// key_codes.exe COUNT: reads COUNT key codes through the platform's key
// test and key read, as the ring wait does (the clock read between tests,
// so that an idle program sleeps), and prints them in hex on one line,
// after "ready" once it is waiting. For the Windows tests of what each
// key gives.
#include <cstdio>
#include <cstdlib>

#include "platform/services.h"

int main(int argc, char** argv) {
    int count = argc == 2 ? std::atoi(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: key_codes COUNT\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        while (!platform_key_waiting()) {
            (void)platform_ticks();
        }
        std::printf("%s%02X", i == 0 ? "" : " ", platform_key_read());
    }
    std::printf("\n");
    return 0;
}
