#include "linux/keyboard.h"

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "linux/key_decoder.h"

namespace {

// How long a lone ESC waits for the rest of an escape sequence.
const int ESCAPE_WAIT_MS = 30;

struct Keyboard {
    bool started = false;
    int fd = -1;
    bool own_fd = false;
    bool ended = false; // the terminal hung up
    termios saved{};
    termios ours{};
    volatile bool raw = false;
    posix_keys::KeyDecoder decoder;
};

Keyboard keyboard;

int open_terminal() {
    if (isatty(0)) {
        return 0;
    }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        keyboard.own_fd = true;
    }
    return fd;
}

// Reads what is there after waiting at most wait_ms. Returns the number
// of bytes read; -1 when the terminal has hung up.
int read_now(int wait_ms) {
    pollfd p{keyboard.fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) {
        return 0;
    }
    if (!(p.revents & POLLIN)) {
        return p.revents & (POLLHUP | POLLERR | POLLNVAL) ? -1 : 0;
    }
    uint8_t buffer[64];
    ssize_t n = read(keyboard.fd, buffer, sizeof buffer);
    if (n <= 0) {
        return -1;
    }
    for (ssize_t i = 0; i < n; ++i) {
        keyboard.decoder.feed(buffer[i]);
    }
    return static_cast<int>(n);
}

} // namespace

void keyboard_start() {
    if (keyboard.started) {
        return;
    }
    keyboard.started = true;
    int fd = open_terminal();
    if (fd < 0) {
        return;
    }
    // A background job may not take its controlling terminal (it would be
    // stopped). A terminal that is not our controlling one has no
    // foreground for us (tcgetpgrp fails) and is used as it is.
    pid_t foreground = tcgetpgrp(fd);
    bool background = foreground >= 0 && foreground != getpgrp();
    if (background || tcgetattr(fd, &keyboard.saved) != 0) {
        if (keyboard.own_fd) {
            close(fd);
        }
        return;
    }
    termios t = keyboard.saved;
    t.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    t.c_iflag &= ~(ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: a key typed before the wait began counts.
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        if (keyboard.own_fd) {
            close(fd);
        }
        return;
    }
    keyboard.fd = fd;
    keyboard.ours = t;
    keyboard.raw = true;
    atexit(keyboard_restore); // also for library clients with a main of their own
}

// At most two reads a call, whatever the terminal sends: a flood of keys
// never holds the program.
size_t keyboard_pump() {
    if (keyboard.fd < 0 || keyboard.ended || !keyboard.decoder.has_room()) {
        return 0;
    }
    int n = read_now(0);
    size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
    // An ESC is either a key of its own or the start of a sequence whose
    // rest is on its way: wait a moment for the rest.
    if (n >= 0 && keyboard.decoder.pending()) {
        n = read_now(ESCAPE_WAIT_MS);
        if (n == 0) {
            keyboard.decoder.flush_pending(); // nothing followed
        }
        taken += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (n < 0) {
        keyboard.ended = true;
        keyboard.decoder.flush_pending();
    }
    return taken;
}

bool keyboard_code_waiting() {
    return !keyboard.decoder.codes().empty();
}

uint8_t keyboard_take_code() {
    auto& codes = keyboard.decoder.codes();
    if (codes.empty()) {
        return 0;
    }
    uint8_t code = codes.front();
    codes.pop_front();
    return code;
}

int keyboard_wait_fd() {
    return keyboard.ended || !keyboard.decoder.has_room() ? -1 : keyboard.fd;
}

void keyboard_restore() {
    if (keyboard.raw) {
        keyboard.raw = false;
        tcsetattr(keyboard.fd, TCSANOW, &keyboard.saved);
    }
}

void keyboard_suspend() {
    if (keyboard.raw) {
        tcsetattr(keyboard.fd, TCSANOW, &keyboard.saved);
    }
}

void keyboard_resume() {
    if (keyboard.raw) {
        tcsetattr(keyboard.fd, TCSANOW, &keyboard.ours);
    }
}
