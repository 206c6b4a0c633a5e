// TOLLSPOT.COM: the ring check command on DOS.
#include "app/tollspot.h"
#include "dos/dos_platform.h"
#include "serial/serial.h"

int16_t dos_program(int16_t argc, char** argv) {
    int16_t status = tollspot_entry(argc, argv);
    // Never leave DOS with a vector leading into the memory it takes back.
    serial_release_at_exit();
    return status;
}
