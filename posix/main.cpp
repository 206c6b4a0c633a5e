// The tollspot command on Linux.
#include "app/tollspot.h"
#include "posix/exit_path.h"
#include "posix/signals.h"

int main(int argc, char** argv) {
    signals_install();
    exit_path_install();
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    // Runs before the signal check, so the interruption message follows the exit path; a pending
    // signal then replaces the status tollspot_entry returned.
    exit_path_run();
    if (int number = signals_pending()) {
        signals_say_interrupted(number);
        status = STATUS_SIGNAL;
    }
    return status;
}
