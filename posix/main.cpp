// The tollspot command on Linux.
#include "app/tollspot.h"
#include "posix/exit_path.h"
#include "posix/signals.h"
#include "serial/serial.h"

int main(int argc, char** argv) {
    exit_path_install();
    signals_install();
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    serial_release_at_exit();
    exit_path_run();
    return status;
}
