// dialer.exe: the dialer client on Windows, against a real modem or, under
// Wine, modemsim.
//
//   dialer [LOG_FILE]
//
// COM2 is the port %TOLLSPOT_COM2% names (COM7, \\.\COM12), else COM2.
// The log file defaults to DIALER.LOG in the current folder and is
// appended to. The exit status is the client's: 0 when OK came, 1
// otherwise.
#include <cstdio>

#include "examples/dialer_example.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: %s [LOG_FILE]\n", argv[0]);
        return 2;
    }
    return dialer_check_modem(argc == 2 ? argv[1] : "DIALER.LOG");
}
