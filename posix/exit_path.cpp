/*
 * Gives back port, lines and terminal, through atexit or a direct call.
 */
#include "exit_path.h"

#include <stdlib.h>

#include "posix/keyboard.h"
#include "posix/posix_lines.h"
#include "serial/serial.h"

namespace {

void at_exit() {
    exit_path_run();
}

} // namespace

void exit_path_install() {
    atexit(at_exit);
}

void exit_path_run() {
    // Comes before the next call closes the lines.
    serial_release_at_exit();
    posix_lines_release_all();
    keyboard_restore();
}
