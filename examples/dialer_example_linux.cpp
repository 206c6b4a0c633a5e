// dialer_example_linux: the dialer client on Linux, against a real modem
// or modemsim.
//
//   dialer_example_linux [--device DEVICE] [LOG_FILE]
//
// COM2 is DEVICE when given (named from code with posix_set_com_device),
// else $TOLLSPOT_COM2, else /dev/ttyS1. The log file defaults to
// DIALER.LOG in the current directory and is appended to. The exit status
// is the client's: 0 when OK came, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "examples/dialer_example.h"
#include "linux/line/com_device.h"

int main(int argc, char** argv) {
    const char* log_path = "DIALER.LOG";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            posix_set_com_device(2, argv[++i]);
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--device DEVICE] [LOG_FILE]\n", argv[0]);
            return 2;
        } else {
            log_path = argv[i];
        }
    }
    return dialer_check_modem(log_path);
}
