/*
 * Makes the pty raw and sets both environment variables before serial_open runs; a failed openpty
 * skips all of that and leaves opened_ false.
 */
#include "pty_port.h"

#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "pty_child.h"
#include "serial/serial.h"

PtyPort::PtyPort() {
    char name[64];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        return;
    }
    // Raw on the modem's side too, so bytes pass unchanged.
    termios raw{};
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    setenv("TOLLSPOT_COM2", name, 1);
    lock_dir_ = make_lock_dir();
    setenv("TOLLSPOT_LOCK_DIR", lock_dir_.c_str(), 1);
    opened_ = serial_open(2, 19200, PARITY_NONE, 8, 1) == 0;
}

PtyPort::~PtyPort() {
    if (opened_) {
        serial_close(0);
    }
    // master_ keeps its -1 when openpty fails, so neither descriptor is closed then.
    if (master_ >= 0) {
        close(master_);
        close(slave_);
    }
    if (!lock_dir_.empty()) {
        rmdir(lock_dir_.c_str());
    }
}
