// Uses the installed library: the log, and an opening that must fail
// (there is no COM3).
#include "log/log.h"
#include "serial/serial.h"

int main() {
    log_text(1, "client linked");
    return serial_open(3, 2400, PARITY_NONE, 8, 1) == 1 ? 0 : 1;
}
